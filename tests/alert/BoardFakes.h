#pragma once

// Reference data, a log in memory and colour texts for the board's tests.
#include "alert/TilePlan.h"
#include "settings/ColorText.h"
#include "settings/ColorTexts.h"
#include "settings/KelvoranError.h"

#include <algorithm>
#include <vector>

namespace boardfakes {

// The reference data of a few invented entities, chosen by the first two characters of a call.
class FakeReference : public ReferenceLookup {
public:
    QStringList entityFields(const QString &call) override
    {
        const QString prefix = call.left(2);
        if (prefix == "Q1" || prefix == "Q5")
            return {"Allemagne", "Germany", "230", "-", "14", "28", "EU", "BY", "Bavaria"};
        if (prefix == "Q3")
            return {"Etats-Unis", "United States", "291", "-", "5", "8", "NA", "-", ""};
        if (prefix == "Q6")
            return {"Hawai", "Hawaii", "110", "-", "31", "61", "OC", "", ""};
        if (prefix == "Q4")
            return {"France", "France", "227", "-", "14", "27", "EU", "-", "-"};
        if (prefix == "Q2")
            return {"Japon", "Japan", "339", "-", "25", "45", "AS", "-", "-"};
        if (prefix == "Q8")
            return {"Court", "Short", "999", "-", "1", "1", "EU", "X"};
        return {};
    }
    CallsignRow callsignRow(const QString &call) override
    {
        if (call == "Q3USA")
            return {"CA", "Y", "N"};
        if (call == "Q3NEW")
            return {"NV", "N", ""};
        if (call == "Q6HAW")
            return {"HI", "", ""};
        if (call == "Q4FRA")
            return {"75", "", "Y"};
        return {};
    }
};

struct Qso {
    QString call, mode, band, dxcc, state, grid, qsl;
};

// The counts over a small log held in memory, with the log's matching rules.
class FakeCounts : public TileCounts {
public:
    std::vector<Qso> log;
    QStringList asked;
    bool failing = false;
    QStringList callBands;            // the bands of the CALL questions, in the order asked
    QStringList announcedBands{"-"};  // the band row announced by the last decode ("-": none)

    void beginDecode(const TileQuestions &questions) override
    {
        announcedBands = questions.bands ? *questions.bands : QStringList{"-"};
    }

    int CountConfirmed(const QString &column, const QString &value, const QString &mode, const QString &band) override
    {
        return count("confirmed " + column, [&](const Qso &q) {
            return field(q, column) == value && q.mode == mode && q.band == band && q.qsl == "Y";
        });
    }
    int CountWorked(const QString &column, const QString &value, const QString &mode, const QString &band,
                    const QString &dxcc) override
    {
        if (column == "CALL")
            callBands << band;
        return count("worked " + column, [&](const Qso &q) {
            return field(q, column) == value && q.mode == mode && q.band == band && q.dxcc == dxcc;
        });
    }
    int CountWorkedSquare(const QString &column, const QString &value, const QString &mode, const QString &band) override
    {
        return count("square " + column, [&](const Qso &q) {
            return field(q, column).left(4) == value && q.mode == mode && q.band == band;
        });
    }
    int CountCallConfirmed(const QString &call, const QString &mode, const QString &band, const QString &qsl) override
    {
        return count("call confirmed", [&](const Qso &q) {
            return q.call == call && q.mode == mode && q.band == band && q.qsl == qsl;
        });
    }

private:
    static QString field(const Qso &q, const QString &column)
    {
        if (column == "CALL")
            return q.call;
        if (column == "DXCC")
            return q.dxcc;
        if (column == "STATE")
            return q.state;
        if (column == "GRIDSQUARE")
            return q.grid;
        throw KelvoranError("column " + column);
    }
    template <typename Match> int count(const QString &what, Match match)
    {
        asked << what;
        if (failing)
            throw KelvoranError("database is locked");
        return int(std::count_if(log.begin(), log.end(), match));
    }
};

// Every colour key gets a colour of its own, so a cell's colour text names the key it came from.
inline ColorTexts distinctColors()
{
    ColorTexts colors;
    for (int i = 0; i < ColorKeyCount; ++i)
        colors.setText(ColorKey(i), QStringLiteral("$%1").arg(0x010101 * (i + 1), 8, 16, QLatin1Char('0')).toUpper());
    return colors;
}

inline QString keyOf(const ColorTexts &colors, const QString &text)
{
    if (text.isEmpty())
        return "default";
    if (text == "clYellow")
        return "yellow";
    for (int i = 0; i < ColorKeyCount; ++i)
        if (colors.text(ColorKey(i)) == text)
            return ColorTexts::keyName(ColorKey(i)).mid(5); // without "ECoul"
    return "?" + text;
}

// "name:caption:background/text" with the colour keys' short names.
inline QString describe(const TileCell &cell, const ColorTexts &colors)
{
    return QStringLiteral("%1:%2:%3/%4")
        .arg(cell.name, cell.caption, keyOf(colors, cell.backgroundText), keyOf(colors, cell.textText));
}

inline std::vector<Qso> fixtureLog()
{
    return {
        {"Q1ABC", "FT8", "20m", "230", "BY", "JN58", "Y"},
        {"Q1ABC", "FT8", "40m", "230", "BY", "JN58", "N"},
        {"Q1ABC", "JT65", "10m", "230", "BY", "JN58", "N"},
        {"Q3OLD", "FT8", "20m", "291", "CA", "CM87", "Y"},
        {"Q2OLD", "FT8", "20m", "339", "", "PM95", "N"},
        {"Q2ENT", "FT8", "20m", "999", "", "", "N"}, // another entity's row with the same call shape
    };
}

} // namespace boardfakes

using namespace boardfakes;
