#include "settings/SafeFile.h"

#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include "settings/FileStamp.h"

#include <QFile>

FileWriteError::FileWriteError(const QString &path, const QString &reason)
    : OperatorError(operatorError(QStringLiteral("FileNotWritten"),
                                  QStringLiteral("Cannot write \"%1\": %2. The file was not changed."), {path, reason})),
      m_path(path), m_reason(reason)
{
}

SafeFileWriter::SafeFileWriter(const QString &path, QFileDevice::Permissions permissions)
    : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly))
        fail(m_file.errorString());
    if (permissions && !m_file.setPermissions(permissions))
        fail(m_file.errorString());
}

SafeFileWriter::~SafeFileWriter()
{
    if (!m_done)
        m_file.cancelWriting();
}

void SafeFileWriter::fail(const QString &reason)
{
    const QString path = m_file.fileName();
    m_done = true;
    m_file.cancelWriting();
    if (m_file.isOpen())
        m_file.commit(); // cancelled: removes the temporary file, keeps the old one
    throw FileWriteError(path, reason);
}

void SafeFileWriter::write(const QByteArray &bytes)
{
    // A write that fills the disk comes back short without a reason; the rest, written again,
    // fails with the system's ("No space left on device").
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            fail(m_file.errorString());
        done += written;
    }
}

void SafeFileWriter::commit()
{
    // The buffered tail goes to disk here, and its failure must stop the rename. A failed write
    // through device() left its error behind.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        fail(m_file.errorString());
    m_done = true;
    const bool written = m_file.commit();
    FileStampCheck::filesChanged(); // readers of the file look at it again at once
    if (!written)
        throw FileWriteError(m_file.fileName(), m_file.errorString());
}

void WriteFileSafely(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    SafeFileWriter writer(path, permissions);
    writer.write(bytes);
    writer.commit();
}

void AppendToFileSafely(const QString &path, const QByteArray &bytes)
{
    // Unbuffered: what the system refuses shows at once, and nothing is left to flush later.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw FileWriteError(path, file.errorString());
    const qint64 oldSize = file.size();
    if (file.write(bytes) == bytes.size())
        return;
    const QString reason = file.errorString();
    file.close();
    QFile::resize(path, oldSize); // a half line would corrupt the next reading
    throw FileWriteError(path, reason);
}
