#pragma once

// A small tmpfs mounted for one test, which needs root (as in CI): tests skip without it.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// A 256 KiB tmpfs mounted for one test.
class SmallDisk {
public:
    SmallDisk()
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return;
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=256k"), QStringLiteral("tmpfs"), m_dir.path()})
                    == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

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

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
