#pragma once

// A small tmpfs mounted for one test, to see what the program does on a full or a nearly full
// file system. Mounting needs root (as in CI): mounted() is false otherwise and the test skips.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

class SmallDisk {
public:
    // Mounted on `folder` when given (made if missing), else on a temporary folder of its own.
    explicit SmallDisk(const QString &folder = {}, const QString &size = QStringLiteral("256k"))
        : m_path(folder.isEmpty() ? m_dir.path() : folder)
    {
        if (::geteuid() != 0 || !m_dir.isValid() || !QDir().mkpath(m_path))
            return;
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_path})
                    == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_path});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path + QLatin1Char('/'); }

    // Takes every free byte with a filler file, then gives back about `leaveBytes` (whole pages:
    // at least leaveBytes - 4096 are free again).
    void fill(qint64 leaveBytes = 0)
    {
        const QString filler = path() + QStringLiteral("filler");
        const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        QVERIFY(fd >= 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        const char one = 'x';
        while (::write(fd, &one, 1) > 0) {
        }
        ::close(fd);
        if (leaveBytes > 0)
            QVERIFY(QFile::resize(filler, qMax<qint64>(0, QFileInfo(filler).size() - leaveBytes)));
    }
    void freeSpace() { QFile::remove(path() + QStringLiteral("filler")); }

    // The whole disk read-only, or writable again.
    bool setReadOnly(bool readOnly)
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), readOnly ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw"),
                                  m_path})
               == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};
