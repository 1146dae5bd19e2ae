/*
 * Turns a frequency, given as megahertz text or as whole hertz, into the name of its band by
 * looking up the whole-megahertz part in one fixed table.
 */
#include "refdata/Band.h"

#include <map>

namespace {

const std::map<QString, QString> &bandKeys()
{
    static const std::map<QString, QString> bands = {
        {"1", "160m"}, {"3", "80m"},  {"5", "60m"},  {"7", "40m"},  {"10", "30m"}, {"14", "20m"},
        {"18", "17m"}, {"21", "15m"}, {"24", "12m"}, {"28", "10m"}, {"50", "6m"},  {"144", "2m"},
    };
    return bands;
}

} // namespace

QString BandFromFrequency(const QString &frequency)
{
    const qsizetype point = frequency.indexOf(QLatin1Char('.'));
    // No point, or nothing before it, gives no band: "14074" fails where "14.074" looks up "14".
    if (point <= 0)
        return {};
    const auto &bands = bandKeys();
    const auto it = bands.find(frequency.left(point));
    return it == bands.end() ? QString() : it->second;
}

QString BandFromFrequency(quint64 hertz)
{
    // FormatFrequency keeps the megahertz of seven to nine digits only.
    if (hertz < 1000000 || hertz > 999999999)
        return {};
    const auto &bands = bandKeys();
    // Integer division drops the kilohertz: 7074000 looks up "7" and gives "40m".
    const auto it = bands.find(QString::number(hertz / 1000000));
    return it == bands.end() ? QString() : it->second;
}


QString FormatFrequency(const QString &text)
{
    const qsizetype n = text.size();
    // "7074000" has 7 characters, so one is kept and the result is "7.074"; "474200" gives ".474".
    const QString megahertz = (n >= 7 && n <= 9) ? text.left(n - 6) : QString();
    return megahertz + QLatin1Char('.') + text.right(6).left(3);
}
