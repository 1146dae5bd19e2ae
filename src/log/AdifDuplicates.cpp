/*
 * Decides whether a QSO is already in the log with one prepared query, bound anew for each record.
 * The query narrows the rows by call, mode, band and three dates; the loop in inLog then compares
 * times in minutes, shifted by a day for the neighbouring dates.
 */
#include "log/AdifDuplicates.h"

#include "settings/KelvoranError.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <sqlite3.h>

namespace {
// Minutes of the day of "HHMM", -1 otherwise.
int minutesOfDay(QByteArrayView t)
{
    if (t.size() != 4)
        return -1;
    for (char c : t)
        if (c < '0' || c > '9')
            return -1;
    const int h = (t[0] - '0') * 10 + (t[1] - '0');
    const int m = (t[2] - '0') * 10 + (t[3] - '0');
    return h < 24 && m < 60 ? h * 60 + m : -1;
}

QByteArray upper(QByteArrayView v)
{
    QByteArray u(v.data(), v.size());
    for (char &c : u)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return u;
}

// A null pointer would bind SQL NULL, which equals nothing, so an empty value is bound as "" and
// can match rows holding an empty date. SQLITE_TRANSIENT makes SQLite copy the bytes, so a
// temporary such as upper(call) may be passed.
void bind(sqlite3_stmt *s, int i, QByteArrayView v)
{
    sqlite3_bind_text(s, i, v.data() ? v.data() : "", int(v.size()), SQLITE_TRANSIENT);
}
} // namespace

AdifDuplicateCheck::AdifDuplicateCheck(sqlite3 *db)
{
    // Through the index on (CALL, MODE, BAND, ...); the dates of the day before and after too.
    const char *sql = "SELECT QSO_DATE, TIME_ON FROM adif WHERE CALL IN (?1, ?2) AND MODE = ?3 AND BAND = ?4 "
                      "AND QSO_DATE IN (?5, ?6, ?7)";
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_select, nullptr) != SQLITE_OK)
        throw KelvoranError(QString::fromUtf8(sqlite3_errmsg(db)));
}

AdifDuplicateCheck::~AdifDuplicateCheck() { sqlite3_finalize(m_select); }

bool AdifDuplicateCheck::inLog(QByteArrayView call, QByteArrayView band, QByteArrayView mode, QByteArrayView date,
                               QByteArrayView timeOn)
{
    const int time = minutesOfDay(timeOn);
    if (time < 0)
        return false; // without a time nothing says it is the same QSO
    const QDate day = QDate::fromString(QString::fromLatin1(date.data(), date.size()), QStringLiteral("yyyyMMdd"));
    const QByteArray before = day.isValid() ? day.addDays(-1).toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray();
    const QByteArray after = day.isValid() ? day.addDays(1).toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray();
    bind(m_select, 1, call);
    bind(m_select, 2, upper(call));
    bind(m_select, 3, mode);
    bind(m_select, 4, band);
    bind(m_select, 5, date);
    bind(m_select, 6, before);
    bind(m_select, 7, after);
    bool found = false;
    while (!found && sqlite3_step(m_select) == SQLITE_ROW) {
        const auto text = [this](int column) {
            return QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(m_select, column)),
                                  sqlite3_column_bytes(m_select, column));
        };
        const int rowTime = minutesOfDay(text(1));
        if (rowTime < 0)
            continue;
        const QByteArrayView rowDate = text(0);
        // Without a valid date, before and after are empty; the isEmpty tests keep an undated row
        // from being taken for a neighbouring day.
        int dayShift = 0;
        if (rowDate == QByteArrayView(before) && !before.isEmpty())
            dayShift = -1440;
        else if (rowDate == QByteArrayView(after) && !after.isEmpty())
            dayShift = 1440;
        else if (rowDate != date)
            continue;
        // A record at 0001 has time 1; a row of the day before at 2359 gives 1439 - 1440 - 1 = -2,
        // which is within kMinutes.
        if (qAbs(rowTime + dayShift - time) <= kMinutes)
            found = true;
    }
    // A stepped statement must be reset before it accepts new bindings, so the next call depends
    // on this.
    sqlite3_reset(m_select);
    return found;
}
