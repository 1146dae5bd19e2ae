/*
 * Takes a QSO logged in WSJT-X apart into the values of a log row, tells whether the log already
 * holds a QSO, writes one, and words what the operator reads about it. CheckPeerQso leaves a value
 * it refuses empty and sets a fault bit, which PeerQsoRefusal later turns into text. The two
 * questions to the log share one query and differ in their date condition and in how they treat
 * times. Nothing is kept here between calls: callers set the path of the connection they pass in
 * first.
 */
#include "log/QsoLogging.h"

#include "log/LogHealth.h"

#include "log/ContactUpdate.h"
#include "log/LogDatabase.h"
#include "log/ModeNames.h"
#include "refdata/Band.h"
#include "refdata/Locator.h"
#include "settings/Captions.h"
#include "settings/KelvoranError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Inclusive: a gap of exactly 600 seconds between two QSOs still counts as the same QSO.
constexpr qint64 kSameQsoSlackSeconds = 10 * 60;

// Invalid when either part does not parse, an empty time included; callers test isValid() before
// they compare.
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
    // Without an end the start stands in for it, so the QSO becomes a span of zero length.
    QDateTime off = rowTime(date, timeOff.isEmpty() ? timeOn : timeOff);
    // 2358 to 0003 on 20261215 first gives an end before the start; the added day puts it at 00:03
    // on the 16th.
    if (on.isValid() && off.isValid() && off < on)
        off = off.addDays(1);
    return {on, off};
}

// Prepares the question but does not run it: the caller still binds the placeholders of its
// dateCondition. That condition goes into the SQL as text, so it must be fixed text with
// placeholders, never a value.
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
    // The mode is compared under its log name, the form CheckPeerQso also gives it.
    query.bindValue(QStringLiteral(":mode"), LogModeName(entry.mode));
    return query;
}

// A failed query is thrown as KelvoranError, the type QsoSession catches to keep a QSO for later.
void run(QSqlQuery &query)
{
    if (!query.exec())
        throw KelvoranError(sqlErrorText(query.lastError()));
}

} // namespace

// Whole-number division, so anything below a kilohertz is cut off, not rounded: 14074999 Hz gives
// 14 and 74, padded to "14.074".
QString MegahertzText(quint64 hertz)
{
    return QString::number(hertz / 1000000) + QLatin1Char('.')
        + QStringLiteral("%1").arg(hertz / 1000 % 1000, 3, 10, QLatin1Char('0'));
}

PeerQsoCheck CheckPeerQso(const PeerLoggedQso &qso)
{
    PeerQsoCheck check;
    QsoEntry &entry = check.entry;
    const QDateTime off = qso.timeOff.toUTC();
    const bool onSent = qso.timeOn.isValid();
    const QDateTime on = onSent ? qso.timeOn.toUTC() : off;
    // When no start was sent, the end supplies the date and time on, so its range flag decides for
    // both. A bad end then empties both times but is reported as one fault, TimeOff.
    const bool onOutOfRange = onSent ? qso.timeOnOutOfRange : qso.timeOffOutOfRange;
    if (qso.timeOffOutOfRange)
        check.faults |= PeerQsoCheck::TimeOff;
    if (onSent && qso.timeOnOutOfRange)
        check.faults |= PeerQsoCheck::TimeOn;
    // The date is kept even when the time of day is refused: QsoSession::loggedInWsjtx ignores a
    // QSO without a date, so an empty one would keep it from being set aside.
    entry.dateExport = on.toString(QStringLiteral("yyyyMMdd"));
    if (!onOutOfRange)
        entry.timeOn = on.toString(QStringLiteral("HHmm"));
    if (!qso.timeOffOutOfRange)
        entry.timeOff = off.toString(QStringLiteral("HHmm"));
    entry.call = qso.call.trimmed().toUpper();
    // Exactly 300 GHz is still accepted. The band is derived from the megahertz text, so a refused
    // frequency leaves both empty.
    if (qso.frequencyHz <= MaxQsoFrequencyHz) {
        entry.frequency = MegahertzText(qso.frequencyHz);
        entry.band = BandFromFrequency(entry.frequency);
    } else {
        check.faults |= PeerQsoCheck::Frequency;
        check.refusedFrequencyHz = qso.frequencyHz;
    }
    entry.mode = LogModeName(qso.mode);
    entry.rstSent = qso.rstSent;
    entry.rstReceived = qso.rstReceived;
    const QString grid = qso.grid.trimmed();
    // "RR73" has the shape of a locator but is the closing word of an FT8 QSO, so it is not taken
    // as one.
    entry.locator = grid == QLatin1String("RR73") ? QString() : CanonicalLocator(grid);
    // An empty grid is no fault; one that was sent but gave no locator is, "RR73" included.
    if (!grid.isEmpty() && entry.locator.isEmpty()) {
        check.faults |= PeerQsoCheck::Grid;
        check.refusedGrid = qso.grid;
    }
    return check;
}

// The faults are dropped here: a refused value shows only as an empty field.
QsoEntry EntryFromPeer(const PeerLoggedQso &qso) { return CheckPeerQso(qso).entry; }

// Copes with the gaps a refused QSO has: a date that does not parse is shown as it stands, and a
// missing time or band is left out, as in "K1ABC, 2026-12-15, 20m".
QString QsoNamed(const QsoEntry &entry)
{
    const QDate date = QDate::fromString(entry.dateExport, QStringLiteral("yyyyMMdd"));
    QString when = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : entry.dateExport;
    const QTime time = QTime::fromString(entry.timeOn, QStringLiteral("HHmm"));
    if (time.isValid())
        when += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm")) + QStringLiteral(" UTC");
    QString named = entry.call + QStringLiteral(", ") + when;
    if (!entry.band.isEmpty())
        named += QStringLiteral(", ") + entry.band;
    return named;
}

namespace {

// The English text and the interface's, %1... filled in each with the arguments of its own
// language.
struct TwoTexts {
    QString english, shown;
};

// Both argument lists must follow the same order, since the same %1, %2 are filled in the English
// text and in the caption found under the key.
TwoTexts errorTexts(const char *key, const char *english, const QStringList &englishArgs,
                    const QStringList &shownArgs)
{
    const QString text = QString::fromUtf8(english);
    return {fillArguments(text, englishArgs),
            fillArguments(Captions(QStringLiteral("Errors")).text(QLatin1String(key), text), shownArgs)};
}

QString englishReason(const KelvoranError &reason) { return englishText(reason); }

} // namespace

// Collects one phrase for each fault bit, in both languages side by side, and joins them into %2
// of the full message. Faults of 6 (TimeOn 2 + Frequency 4) name the time on first, then the
// frequency.
OperatorError PeerQsoRefusal(const PeerQsoCheck &check)
{
    QStringList english, shown;
    const auto add = [&](const char *key, const char *text, const QString &arg = {}) {
        const TwoTexts t = errorTexts(key, text, {arg}, {arg});
        english << t.english;
        shown << t.shown;
    };
    if (check.faults & PeerQsoCheck::TimeOn)
        add("PeerTimeOn", "time on of 24 h or more");
    if (check.faults & PeerQsoCheck::TimeOff)
        add("PeerTimeOff", "time off of 24 h or more");
    if (check.faults & PeerQsoCheck::Frequency)
        add("PeerFrequency", "frequency of %1 Hz, above 300 GHz", QString::number(check.refusedFrequencyHz));
    if (check.faults & PeerQsoCheck::Grid)
        add("PeerGrid", "grid \"%1\" that is no locator", check.refusedGrid);
    const QString named = QsoNamed(check.entry);
    const TwoTexts t = errorTexts("PeerQsoRefused",
                                  "QSO logged in WSJT-X not written: %1: %2. It is kept in the QSO window: check it, "
                                  "then log or drop it.",
                                  {named, english.join(QStringLiteral(", "))}, {named, shown.join(QStringLiteral(", "))});
    return OperatorError(t.english, t.shown);
}

// The reason is given in each text's own language, so the English line does not carry a translated
// cause.
OperatorError PeerQsoNotWritten(const QsoEntry &entry, const KelvoranError &reason)
{
    const QString named = QsoNamed(entry);
    const TwoTexts t = errorTexts("PeerQsoNotWritten",
                                  "The QSO %1 logged in WSJT-X could not be written to the log: %2. It is kept in the "
                                  "QSO window and will be written as soon as the log can take it.",
                                  {named, englishReason(reason)}, {named, reason.message()});
    return OperatorError(t.english, t.shown);
}

// QsoSession::logPending throws this in place of the bare reason, so the operator learns which QSO
// failed.
OperatorError QsoNotWritten(const QsoEntry &entry, const KelvoranError &reason)
{
    const QString named = QsoNamed(entry);
    const TwoTexts t = errorTexts("QsoNotWritten",
                                  "The QSO %1 could not be written to the log: %2. It stays set aside in the QSO window.",
                                  {named, englishReason(reason)}, {named, reason.message()});
    return OperatorError(t.english, t.shown);
}

// The three values go in by one arg() call, so a percent sign inside one of them is not taken for
// a placeholder, and a translation may reorder them.
QString LoggedStatusLine(const QsoEntry &entry)
{
    return Captions(QStringLiteral("QSO"))
        .text(QStringLiteral("LQsoLogged"), QStringLiteral("%1 %2 %3 logged"))
        .arg(entry.call, entry.band, entry.mode);
}

// The entity values are looked up before InsertQso starts, so a look-up that throws leaves no row
// behind.
void WriteQso(LogConnection &connection, ContactLookups &lookups, const QString &languageCode, const QsoEntry &entry)
{
    InsertQso(connection, entry, EntityValuesForCall(lookups, entry.call, languageCode));
}

// Compares the date alone, not the times: a second contact hours later also answers true. This is
// why its result leads to a question to the operator, not to a refusal.
bool LoggedOnSameDay(LogConnection &connection, const QsoEntry &entry)
{
    QSqlQuery query = sameStation(connection, entry, QStringLiteral("QSO_DATE=:date"));
    query.bindValue(QStringLiteral(":date"), entry.dateExport);
    run(query);
    return query.next();
}

// Fetches the rows of three days and compares them in time here, because the end of a QSO past
// midnight has no date of its own in the row.
bool SameQsoInLog(LogConnection &connection, const QsoEntry &entry)
{
    const auto [on, off] = span(entry.dateExport, entry.timeOn, entry.timeOff);
    // Without a readable start there is nothing to compare, and the QSO counts as not in the log.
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
        // For a QSO from 1417 to 1418, a row from 1408 to 1409 matches: its end lies 480 seconds
        // before the start. A row that ended at 1406 lies 660 seconds before and does not.
        const auto [rowOn, rowOff] =
            span(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
        // A row whose start cannot be read is passed over, so it neither matches nor ends the
        // search.
        if (!rowOn.isValid())
            continue;
        // The two spans overlap once each is widened by the slack.
        if (rowOn.secsTo(off) >= -kSameQsoSlackSeconds && on.secsTo(rowOff) >= -kSameQsoSlackSeconds)
            return true;
    }
    return false;
}
