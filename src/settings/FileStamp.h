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
