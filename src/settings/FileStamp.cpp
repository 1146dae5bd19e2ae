/*
 * Takes file stamps with stat() and decides when a frequent reader should take them again. A
 * shared atomic counter links the two sides: filesChanged() raises it, and each checker compares
 * it with the value it last saw.
 */
#include "settings/FileStamp.h"

#include <QFile>
#include <sys/stat.h>

#include <atomic>
#include <chrono>

FileStamp FileStamp::of(const QString &path) { return of(QFile::encodeName(path)); }

FileStamp FileStamp::of(const QByteArray &encodedPath)
{
    FileStamp stamp;
    struct stat st;
    // Any failure, not just a missing file, gives the default stamp with exists false.
    if (::stat(encodedPath.constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(st.st_size);
    stamp.modifiedSeconds = qint64(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = qint64(st.st_mtim.tv_nsec);
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    return stamp;
}

namespace {
std::atomic<quint64> changes{0};

qint64 nowMs()
{
    // The steady clock keeps intervals right when the system time is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

void FileStampCheck::filesChanged() { changes.fetch_add(1, std::memory_order_release); }

bool FileStampCheck::due()
{
    // Read before the caller takes its stamps, so a change announced meanwhile makes the next call
    // due.
    const quint64 generation = changes.load(std::memory_order_acquire);
    const qint64 now = nowMs();
    if (m_started && generation == m_generation && now - m_lastMs < m_intervalMs)
        return false;
    m_started = true;
    m_generation = generation;
    m_lastMs = now;
    return true;
}
