/*
 * Settles which process serves a folder by means of a lock file and a local socket. claim() tries
 * the lock once without waiting: the winner starts a server that turns incoming raise messages
 * into raiseRequested(), while a loser acts as a blocking client through askRunningCopy(). The
 * lock and the server belong to the object, so the claim ends with it.
 */
#include "settings/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
// Refused connections fail quickly, so ten tries with their 200 ms pauses still give the first
// copy about two seconds to start listening.
constexpr int kConnectTries = 10;  // the first copy may be between its lock and its listening
constexpr int kWaitMs = 2000;

QString canonicalFolder(const QString &folder)
{
    // Resolving links gives one folder reached by two paths the same socket name. The result is
    // empty for a folder that does not exist, hence the fallback.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}
} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral(".kelvoran.lock"));
}

QString SingleInstance::serverName(const QString &folder)
{
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder(folder).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("kelvoran-") + QString::fromLatin1(hash);
}

SingleInstance::Outcome SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(lockPath(m_folder));
    m_lock->setStaleLockTime(0); // stale only when its process is gone, however old
    if (m_lock->tryLock(0)) {
        const QString name = serverName(m_folder);
        // Only done with the lock held: earlier, it could take away the socket of a live copy.
        QLocalServer::removeServer(name); // a socket left by a copy that crashed
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                const auto read = [this, socket] {
                    if (socket->readAll().contains(kRaise.trimmed()))
                        emit raiseRequested();
                };
                connect(socket, &QLocalSocket::readyRead, this, read);
                // Bytes that came before readyRead was connected would not be announced again.
                if (socket->bytesAvailable() > 0)
                    read();
            }
        });
        m_server->listen(name); // without it a later start still finds the lock
        return Outcome::First;
    }
    QString host, application;
    // The owner has to be read before the lock object is released below.
    m_lock->getLockInfo(&m_ownerPid, &host, &application);
    if (m_lock->error() != QLockFile::LockFailedError) {
        // The folder refuses the lock file (read-only): a copy that answers is still found.
        m_lock.reset();
        return askRunningCopy() ? Outcome::Raised : Outcome::First;
    }
    m_lock.reset();
    return askRunningCopy() ? Outcome::Raised : Outcome::NoAnswer;
}

bool SingleInstance::askRunningCopy()
{
    for (int i = 0; i < kConnectTries; ++i) {
        QLocalSocket socket;
        socket.connectToServer(serverName(m_folder));
        if (socket.waitForConnected(kWaitMs)) {
            socket.write(kRaise);
            // The wait also returns false when nothing is left to send, so an empty buffer counts
            // as sent.
            const bool sent = socket.waitForBytesWritten(kWaitMs) || socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            if (sent)
                return true;
        }
        QThread::msleep(200);
    }
    return false;
}
