#include "log/QsoLogging.h"

#include "log/LogHealth.h"

#include "log/ContactUpdate.h"
#include "log/LogDatabase.h"
#include "refdata/Band.h"
#include "settings/KelvoranError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr qint64 kSameQsoSlackSeconds = 10 * 60;

QDateTime rowTime(const QString &date, const QString &hhnn)
{
    const QDate d = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    const QTime t = QTime::fromString(hhnn, QStringLiteral("HHmm"));
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::UTC);
}

// Start and end of a QSO as logged: the date is that of the start, an end before the start
// lies on the next day.
std::pair<QDateTime, QDateTime> span(const QString &date, const QString &timeOn, const QString &timeOff)
{
    const QDateTime on = rowTime(date, timeOn);
    QDateTime off = rowTime(date, timeOff.isEmpty() ? timeOn : timeOff);
    if (on.isValid() && off.isValid() && off < on)
        off = off.addDays(1);
    return {on, off};
}

QSqlQuery sameStation(LogConnection &connection, const QsoEntry &entry, const QString &dateCondition)
{
    // These questions come just before a write: a damaged log says so, not what the engine
    // finds wrong while reading it.
    LogHealth::requireWritable(connection.path());
    connection.open();
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT QSO_DATE,TIME_ON,TIME_OFF FROM adif WHERE CALL=:call AND BAND=:band "
                                      "AND MODE=:mode AND ")
                       + dateCondition))
        throw KelvoranError(sqlErrorText(query.lastError()));
    query.bindValue(QStringLiteral(":call"), entry.call);
    query.bindValue(QStringLiteral(":band"), entry.band);
    query.bindValue(QStringLiteral(":mode"), entry.mode);
    return query;
}

void run(QSqlQuery &query)
{
    if (!query.exec())
        throw KelvoranError(sqlErrorText(query.lastError()));
}

} // namespace

QsoEntry EntryFromPeer(const PeerLoggedQso &qso)
{
    const QDateTime off = qso.timeOff.toUTC();
    const QDateTime on = qso.timeOn.isValid() ? qso.timeOn.toUTC() : off;
    QsoEntry entry;
    entry.dateExport = on.toString(QStringLiteral("yyyyMMdd"));
    entry.timeOn = on.toString(QStringLiteral("HHmm"));
    entry.timeOff = off.toString(QStringLiteral("HHmm"));
    entry.call = qso.call.trimmed().toUpper();
    entry.frequency = FormatFrequency(QString::number(qso.frequencyHz));
    entry.band = BandFromFrequency(entry.frequency);
    entry.mode = qso.mode;
    entry.rstSent = qso.rstSent;
    entry.rstReceived = qso.rstReceived;
    entry.locator = qso.grid;
    return entry;
}

QString LoggedStatusLine(const QsoEntry &entry)
{
    return QStringLiteral("%1 %2 %3 logged").arg(entry.call, entry.band, entry.mode);
}

void WriteQso(LogConnection &connection, ContactLookups &lookups, const QString &languageCode, const QsoEntry &entry)
{
    InsertQso(connection, entry, EntityValuesForCall(lookups, entry.call, languageCode));
}

bool LoggedOnSameDay(LogConnection &connection, const QsoEntry &entry)
{
    QSqlQuery query = sameStation(connection, entry, QStringLiteral("QSO_DATE=:date"));
    query.bindValue(QStringLiteral(":date"), entry.dateExport);
    run(query);
    return query.next();
}

bool SameQsoInLog(LogConnection &connection, const QsoEntry &entry)
{
    const auto [on, off] = span(entry.dateExport, entry.timeOn, entry.timeOff);
    if (!on.isValid())
        return false;
    // A QSO around midnight may carry the day before or after.
    QSqlQuery query = sameStation(connection, entry, QStringLiteral("QSO_DATE IN (:before,:date,:after)"));
    const QDate day = on.date();
    query.bindValue(QStringLiteral(":before"), day.addDays(-1).toString(QStringLiteral("yyyyMMdd")));
    query.bindValue(QStringLiteral(":date"), day.toString(QStringLiteral("yyyyMMdd")));
    query.bindValue(QStringLiteral(":after"), day.addDays(1).toString(QStringLiteral("yyyyMMdd")));
    run(query);
    while (query.next()) {
        const auto [rowOn, rowOff] =
            span(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
        if (!rowOn.isValid())
            continue;
        // The two spans overlap once each is widened by the slack.
        if (rowOn.secsTo(off) >= -kSameQsoSlackSeconds && on.secsTo(rowOff) >= -kSameQsoSlackSeconds)
            return true;
    }
    return false;
}
