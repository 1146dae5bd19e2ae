#pragma once

#include <QByteArray>
#include <QString>

// Size, modification time (to the nanosecond) and identity of a file, to see that it changed
// on disk, also when it is replaced by another file. One system call.
struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    quint64 device = 0;
    quint64 inode = 0;

    static FileStamp of(const QString &path);
    static FileStamp of(const QByteArray &encodedPath);
    bool operator==(const FileStamp &other) const = default;
};

// When a reader asked many times a second (the board's look-ups) should look at its files'
// stamps again: on its first question, at once after this program replaced or changed such
// files (FileStampCheck::filesChanged(), from any thread), and otherwise at most once per
// interval, so that a file changed by another program is seen within that interval without a
// system call on every look-up.
class FileStampCheck {
public:
    static constexpr int DefaultIntervalMs = 1000;
    explicit FileStampCheck(int intervalMs = DefaultIntervalMs) : m_intervalMs(intervalMs) {}

    // True when the stamps should be read now; the interval starts again from this call.
    bool due();
    // The next due() is true (a reader that found a file missing keeps looking at every call).
    void expire() { m_started = false; }

    static void filesChanged();

private:
    int m_intervalMs;
    bool m_started = false;
    qint64 m_lastMs = 0;
    quint64 m_generation = 0;
};
