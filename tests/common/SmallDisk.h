#pragma once

// A small tmpfs mounted for one test (needs root, as in CI): a disk that can be filled up or made
// read-only. mounted() is false when it could not be mounted; the test then skips.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

class SmallDisk {
public:
    // On a folder of its own, or on `mountPoint` (made when missing), of `size` ("256k", "4m").
    explicit SmallDisk(const QString &size = QStringLiteral("256k"), const QString &mountPoint = {})
        : m_mountPoint(mountPoint.isEmpty() ? m_dir.path() : mountPoint)
    {
        if (::geteuid() != 0 || !m_dir.isValid() || !QDir().mkpath(m_mountPoint))
            return;
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_mountPoint})
                    == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_mountPoint + QLatin1Char('/'); }

    // Takes every free byte with a filler file.
    void fill()
    {
        const int fd = ::open(QFile::encodeName(path() + QStringLiteral("filler")).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        QVERIFY(fd >= 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        const char one = 'x';
        while (::write(fd, &one, 1) > 0) {
        }
        ::close(fd);
    }
    void freeSpace() { QFile::remove(path() + QStringLiteral("filler")); }

    // The whole disk read-only, or writable again.
    bool setReadOnly(bool readOnly)
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), readOnly ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw"),
                                  m_mountPoint})
               == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    bool m_mounted = false;
};
