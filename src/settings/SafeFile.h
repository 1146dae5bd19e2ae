#pragma once

#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

// Writing the operator's files so that a failure never costs the old content.
//
// SafeFileWriter writes a whole new file beside the old one and renames it over only when
// every write and the final flush succeeded; any failure throws FileWriteError (naming the file
// and the system's reason) and the old file stays as it was. Unlike a bare QSaveFile, the
// buffered tail is flushed and checked before the rename: a full disk often shows only there.
// What a failed write throws: the file and the system's reason, besides the whole sentence
// (in the interface's language for the operator, in English for standard output).
class FileWriteError : public OperatorError {
public:
    FileWriteError(const QString &path, const QString &reason);
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

class SafeFileWriter {
public:
    // `permissions`, when given, is set on the new file whatever the umask (0600 for a file
    // holding a secret).
    explicit SafeFileWriter(const QString &path, QFileDevice::Permissions permissions = {});
    ~SafeFileWriter(); // without commit(), the old file stays
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    void write(const QByteArray &bytes);
    // The new file as a device, for writers that take one (a PDF writer) and do not look at
    // what each write returns: commit() then fails if any of their writes failed.
    QFileDevice &device() { return m_file; }
    // Flushes, syncs and renames the new file over the old one.
    void commit();

private:
    [[noreturn]] void fail(const QString &reason);

    QSaveFile m_file;
    bool m_done = false;
};

// The whole file at once through SafeFileWriter.
void WriteFileSafely(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {});

// Appends to an existing file; when any part of the write or the flush fails, the file is cut
// back to its old length (no half line is left) and KelvoranError is thrown.
void AppendToFileSafely(const QString &path, const QByteArray &bytes);
