#include "refdata/Band.h"

#include <map>

QString BandFromFrequency(const QString &frequency)
{
    const qsizetype point = frequency.indexOf(QLatin1Char('.'));
    if (point <= 0)
        return {};
    static const std::map<QString, QString> bands = {
        {"1", "160m"}, {"3", "80m"},  {"5", "60m"},  {"7", "40m"},  {"10", "30m"}, {"14", "20m"},
        {"18", "17m"}, {"21", "15m"}, {"24", "12m"}, {"28", "10m"}, {"50", "6m"},  {"144", "2m"},
    };
    const auto it = bands.find(frequency.left(point));
    return it == bands.end() ? QString() : it->second;
}
