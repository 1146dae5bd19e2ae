#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// Which QSOs have gone to LoTW, kept in a table of its own in the log file ("lotw_uploaded":
// the row's id, the upload's date, and the row's call, date and time on, so that a row id used
// again after a deletion is not taken as uploaded). The table adif is never changed for it.
namespace lotw {

// The QSOs not uploaded yet (complete rows only: call, date, time, band and mode), oldest
// first, as the ADIF file tqsl signs.
struct PendingUpload {
    QList<qint64> ids;
    QByteArray adif;
};

// Throws KelvoranError when the log cannot be read.
PendingUpload pendingUploads(const QString &logPath);
// Marks the rows as uploaded on `day`, in one transaction; throws KelvoranError and marks
// nothing when the log cannot be written.
void markUploaded(const QString &logPath, const QList<qint64> &ids, const QDate &day);
// The rows marked as uploaded (0 without the table).
int uploadedCount(const QString &logPath);

// One ADIF record of a row for tqsl: FT4 as MODE MFSK with SUBMODE FT4, as the format has it.
QByteArray uploadRecord(const QString &call, const QString &date, const QString &timeOn, const QString &band,
                        const QString &mode, const QString &freq, const QString &rstSent, const QString &rstRcvd);

} // namespace lotw
