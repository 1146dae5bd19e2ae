/*
 * Decides which rows of the log a LoTW confirmation may belong to. RowIndex files the rows under a
 * reduced call, with their time turned into minutes; a confirmation then looks up its call's rows
 * and keeps those whose time, band and mode agree. Modes agree by name or through a coarse group.
 * Add the rows before asking for candidates, because the pointers handed out lead into the index's
 * own vector.
 */
#include "log/LotwMatch.h"

#include <QDate>

namespace lotw {

QString callKey(const QString &call)
{
    QString key = call.trimmed().toUpper();
    key.remove(QLatin1Char(' '));
    static const QStringList kPortable = {QStringLiteral("/P"), QStringLiteral("/M"), QStringLiteral("/MM"),
                                          QStringLiteral("/AM"), QStringLiteral("/QRP")};
    // Repeats until a whole pass cuts nothing, since designators can be stacked in either order:
    // "G4ABC/P/QRP" loses "/QRP" in the first pass and "/P" in the second. The size test keeps a
    // text that is nothing but a designator from becoming an empty key.
    for (bool cut = true; cut;) {
        cut = false;
        for (const QString &suffix : kPortable)
            if (key.size() > suffix.size() && key.endsWith(suffix)) {
                key.chop(suffix.size());
                cut = true;
            }
    }
    return key;
}

QString modeGroup(const QString &mode)
{
    const QString m = mode.trimmed().toUpper();
    if (m == QLatin1String("CW"))
        return QStringLiteral("CW");
    static const QStringList kPhone = {QStringLiteral("SSB"), QStringLiteral("USB"), QStringLiteral("LSB"),
                                       QStringLiteral("AM"),  QStringLiteral("FM"),  QStringLiteral("DIGITALVOICE"),
                                       QStringLiteral("PHONE")};
    static const QStringList kImage = {QStringLiteral("SSTV"), QStringLiteral("FAX"), QStringLiteral("ATV"),
                                       QStringLiteral("IMAGE")};
    static const QStringList kData = {QStringLiteral("FT8"),    QStringLiteral("FT4"),  QStringLiteral("JT65"),
                                      QStringLiteral("JT9"),    QStringLiteral("JT4"),  QStringLiteral("MFSK"),
                                      QStringLiteral("FST4"),   QStringLiteral("Q65"),  QStringLiteral("MSK144"),
                                      QStringLiteral("WSPR"),   QStringLiteral("PSK"),  QStringLiteral("PSK31"),
                                      QStringLiteral("PSK63"),  QStringLiteral("RTTY"), QStringLiteral("OLIVIA"),
                                      QStringLiteral("CONTESTI"), QStringLiteral("JS8"), QStringLiteral("DATA")};
    if (kPhone.contains(m))
        return QStringLiteral("PHONE");
    if (kImage.contains(m))
        return QStringLiteral("IMAGE");
    if (kData.contains(m))
        return QStringLiteral("DATA");
    return {};
}

namespace {
bool isGroupName(const QString &mode)
{
    return mode == QLatin1String("DATA") || mode == QLatin1String("PHONE") || mode == QLatin1String("IMAGE");
}

// The modes LoTW files as submodes of MFSK.
bool isMfskSubmode(const QString &mode)
{
    return mode == QLatin1String("FT4") || mode == QLatin1String("FST4") || mode == QLatin1String("Q65") ||
           mode == QLatin1String("JS8");
}
} // namespace

bool modesMatch(const QString &confirmationMode, const QString &rowMode)
{
    const QString c = confirmationMode.trimmed().toUpper();
    const QString r = rowMode.trimmed().toUpper();
    if (c.isEmpty() || r.isEmpty())
        return false;
    if (c == r)
        return true;
    if (c == QLatin1String("MFSK") && isMfskSubmode(r))
        return true;
    // "DATA" confirms a row logged as FT8, and the next test accepts the reverse. Two specific
    // modes of one group, such as SSB and USB, do not match.
    if (isGroupName(c))
        return modeGroup(r) == c;
    if (isGroupName(r))
        return modeGroup(c) == r;
    return false;
}

qint64 minutesOf(const QString &date, const QString &time)
{
    if (date.size() != 8 || (time.size() != 4 && time.size() != 6))
        return -1;
    // toInt() would also take a sign, so each character must be an ASCII digit before the parts
    // are converted. Seconds are checked here but otherwise ignored.
    for (const QString *t : {&date, &time})
        for (QChar c : *t)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
    const QDate day(date.left(4).toInt(), date.mid(4, 2).toInt(), date.mid(6, 2).toInt());
    const int hours = time.left(2).toInt();
    const int minutes = time.mid(2, 2).toInt();
    if (!day.isValid() || hours > 23 || minutes > 59)
        return -1;
    // "19700102" with "0130" gives 1 * 1440 + 60 + 30 = 1530. Counting through the days puts 2350
    // and 0010 of the next day 20 minutes apart.
    return (day.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 1440 + hours * 60 + minutes;
}

void RowIndex::add(LogRow row)
{
    const qint64 minutes = minutesOf(row.date.trimmed(), row.timeOn.trimmed());
    if (minutes < 0)
        return; // a row without a date or time matches nothing
    // The entry holds the row's place, not its address, because m_rows may move its elements as it
    // grows. It is made before the push, while size() is still the new row's index and the call
    // has not been moved away.
    m_byCall[callKey(row.call)].push_back({m_rows.size(), minutes});
    m_rows.push_back(std::move(row));
}

std::vector<LogRow *> RowIndex::candidates(const Confirmation &confirmation)
{
    std::vector<LogRow *> found;
    const qint64 minutes = minutesOf(confirmation.date, confirmation.timeOn);
    const auto it = m_byCall.constFind(callKey(confirmation.call));
    if (minutes < 0 || it == m_byCall.cend())
        return found;
    for (const Entry &e : *it) {
        LogRow &row = m_rows[e.row];
        if (qAbs(e.minutes - minutes) <= kMatchMinutes &&
            row.band.trimmed().compare(confirmation.band.trimmed(), Qt::CaseInsensitive) == 0 &&
            modesMatch(confirmation.mode, row.mode))
            found.push_back(&row);
    }
    return found;
}

} // namespace lotw
