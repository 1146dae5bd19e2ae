/*
 * Builds the ADIF text of the QSOs not yet sent to LoTW and keeps the marks of those that were.
 * pendingUploads reads the log and returns row ids together with their records, which uploadRecord
 * writes one by one; markUploaded later takes such ids and stores a mark for each. A mark counts
 * for its row while call, date and time on are still the same in both tables, so a row changed in
 * one of them becomes pending again. The two reading functions open the log read-only and work
 * without the table of marks, which markUploaded creates.
 */
#include "log/LotwUploads.h"

#include "log/LogDatabase.h"
#include "log/LogHealth.h"
#include "settings/KelvoranError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace lotw {

namespace {
// A log that already has the table keeps it as it is, so a column added here alone does not reach
// that log.
const QString kCreate = QStringLiteral("CREATE TABLE IF NOT EXISTS lotw_uploaded (adif_id INTEGER PRIMARY KEY, "
                                       "uploaded VARCHAR(8) NOT NULL, CALL VARCHAR(15), QSO_DATE VARCHAR(8), "
                                       "TIME_ON VARCHAR(4))");

LogConnection::Options readOnly()
{
    LogConnection::Options o;
    o.readOnly = true;
    return o;
}

// The thread id, in hexadecimal, makes the name differ between threads that run the same job at
// once; Qt allows a database connection to be used only from the thread that created it.
QString owner(const char *what)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(what)).arg(quintptr(QThread::currentThreadId()), 0, 16);
}

// The readers ask first, since a statement naming a missing table fails. A query that cannot run
// also gives false.
bool hasTable(QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='lotw_uploaded'")) &&
           q.next();
}

// The length is counted in UTF-8 bytes after trimming, not in characters: " 20m " for BAND gives
// "<BAND:3>20m ", and a letter stored as two bytes counts as two. An empty value gives no field at
// all.
QByteArray field(const char *name, const QString &value)
{
    const QByteArray v = value.trimmed().toUtf8();
    if (v.isEmpty())
        return {};
    return '<' + QByteArray(name) + ':' + QByteArray::number(v.size()) + '>' + v + ' ';
}
} // namespace

QByteArray uploadRecord(const QString &call, const QString &date, const QString &timeOn, const QString &band,
                        const QString &mode, const QString &freq, const QString &rstSent, const QString &rstRcvd)
{
    const QString m = mode.trimmed().toUpper();
    QByteArray r = field("CALL", call.toUpper()) + field("QSO_DATE", date) + field("TIME_ON", timeOn) +
                   field("BAND", band.toLower());
    if (m == QLatin1String("FT4"))
        r += field("MODE", QStringLiteral("MFSK")) + field("SUBMODE", m);
    else
        r += field("MODE", m);
    bool number = false;
    // Text that is not a plain number, such as "14.074 MHz" or an empty value, leaves FREQ out,
    // and the record goes without it.
    freq.trimmed().toDouble(&number);
    if (number)
        r += field("FREQ", freq);
    r += field("RST_SENT", rstSent) + field("RST_RCVD", rstRcvd);
    return r + "<EOR>\n";
}

PendingUpload pendingUploads(const QString &logPath)
{
    LogConnection connection(owner("lotw-pending"), logPath, readOnly());
    connection.open();
    QSqlDatabase db = connection.database();
    PendingUpload pending;
    // The number in each tag must equal the length of its value: 5 for the version, 8 for the
    // program id. With nothing pending the text is still this header, so ids tells whether there
    // is anything to send.
    pending.adif = "Kelvoran: QSOs for LoTW\n<ADIF_VER:5>3.1.4 <PROGRAMID:8>Kelvoran <EOH>\n";
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString columns = QStringLiteral("a.id, a.CALL, a.QSO_DATE, a.TIME_ON, a.BAND, a.MODE, a.FREQ, "
                                               "a.RST_SENT, a.RST_RCVD FROM adif a");
        // The join looks for a mark that still fits the row, and the WHERE keeps the rows without
        // one. IS treats two NULLs as equal; with "=" a marked row holding a NULL there would come
        // back as pending.
        const QString sql = hasTable(db)
                                ? QStringLiteral("SELECT ") + columns +
                                      QStringLiteral(" LEFT JOIN lotw_uploaded u ON u.adif_id = a.id AND u.CALL IS a.CALL "
                                                     "AND u.QSO_DATE IS a.QSO_DATE AND u.TIME_ON IS a.TIME_ON "
                                                     "WHERE u.adif_id IS NULL ORDER BY a.id")
                                : QStringLiteral("SELECT ") + columns + QStringLiteral(" ORDER BY a.id");
        if (!q.exec(sql))
            throw KelvoranError(sqlErrorText(q.lastError()));
        while (q.next()) {
            QString v[8];
            // Column 0 is the row id, so the eight text values start at column 1, in the order
            // uploadRecord takes them.
            for (int i = 0; i < 8; ++i)
                v[i] = q.value(i + 1).toString();
            if (v[0].trimmed().isEmpty() || v[1].trimmed().size() != 8 || v[2].trimmed().size() < 4 ||
                v[3].trimmed().isEmpty() || v[4].trimmed().isEmpty())
                continue; // LoTW would refuse it: it stays pending for the operator to complete
            // Added only after the check above, so ids and records stay in step: a skipped row is
            // never marked as sent.
            pending.ids.append(q.value(0).toLongLong());
            pending.adif += uploadRecord(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        }
    }
    connection.close();
    return pending;
}

void markUploaded(const QString &logPath, const QList<qint64> &ids, const QDate &day)
{
    LogHealth::requireWritable(logPath);
    LogConnection connection(owner("lotw-mark"), logPath);
    connection.open();
    QSqlDatabase db = connection.database();
    {
        const LogWriteTurn turn; // an import running commits first
        QSqlQuery q(db);
        // Runs before the transaction starts, so the empty table stays even when the marking below
        // is rolled back.
        if (!q.exec(kCreate))
            throw KelvoranError(sqlErrorText(q.lastError()));
        if (!db.transaction())
            throw KelvoranError(sqlErrorText(db.lastError()));
        // The values are copied from adif by id, so an id whose row has gone inserts nothing and
        // raises no error. REPLACE keeps one mark per id: marking again overwrites the date and
        // the copied values.
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO lotw_uploaded (adif_id, uploaded, CALL, QSO_DATE, TIME_ON) "
                                 "SELECT id, ?, CALL, QSO_DATE, TIME_ON FROM adif WHERE id = ?"));
        const QString date = day.toString(QStringLiteral("yyyyMMdd"));
        for (qint64 id : ids) {
            q.bindValue(0, date);
            q.bindValue(1, id);
            if (!q.exec()) {
                // The text is read before the rollback, which may change the last error.
                const QString error = sqlErrorText(q.lastError());
                db.rollback();
                throw KelvoranError(error);
            }
        }
        if (!db.commit()) {
            const QString error = sqlErrorText(db.lastError());
            db.rollback();
            throw KelvoranError(error);
        }
    }
    connection.close();
}

int uploadedCount(const QString &logPath)
{
    LogConnection connection(owner("lotw-count"), logPath, readOnly());
    connection.open();
    QSqlDatabase db = connection.database();
    int count = 0;
    if (hasTable(db)) {
        QSqlQuery q(db);
        // Marks are counted without a look at adif, so those of rows since deleted or changed
        // count too. A failed query leaves 0.
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM lotw_uploaded")) && q.next())
            count = q.value(0).toInt();
    }
    connection.close();
    return count;
}

} // namespace lotw
