/*
 * Turns the text of the DXCC list into a grid and writes signs into its band columns. read passes
 * the file's text to fromText, which gives every row the same number of fields. mark relies on
 * that when it indexes the entity number and the band columns directly, so the grid must be filled
 * before it is marked.
 */
#include "stats/DxccList.h"

#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "stats/TDMStats.h"

#include <QFile>
#include <QHash>

DxccListGrid DxccListGrid::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw operatorError(QStringLiteral("DxccListUnreadable"), QStringLiteral("Cannot read the DXCC list \"%1\": %2"),
                            {path, file.errorString()});
    return fromText(QString::fromUtf8(file.readAll()));
}

DxccListGrid DxccListGrid::fromText(const QString &text)
{
    DxccListGrid grid;
    QStringList lines = text.split(QLatin1Char('\n'));
    // A closing newline makes split return one more, empty string, which would become a blank row;
    // an empty text ends up with no rows.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QStringList fields = line.split(QLatin1Char(';'));
        // A line with more fields than the grid's columns keeps its first fourteen.
        while (fields.size() > kColumns)
            fields.removeLast();
        while (fields.size() < kColumns)
            fields << QString();
        grid.rows.push_back(fields);
    }
    return grid;
}

const QStringList &DxccListGrid::bands()
{
    static const QStringList list{"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m", "2m"};
    return list;
}

int DxccListGrid::bandColumn(const QString &band)
{
    const int i = bands().indexOf(band);
    // 40m has index 2, so its column is 3 + 2 = 5; 60m is not in the list and gives -1.
    return i < 0 ? -1 : kFirstBand + i;
}

void DxccListGrid::mark(const std::vector<std::pair<QString, QString>> &entityBands, const QString &sign)
{
    QMultiHash<QString, int> rowsOf; // entity number -> list lines
    for (int r = 1; r < int(rows.size()); ++r)
        rowsOf.insert(rows[size_t(r)][1], r);
    for (const auto &[dxcc, band] : entityBands) {
        const int column = bandColumn(band);
        if (column < 0)
            continue;
        // QMultiHash keeps entries with equal keys together, so the walk ends at the first other
        // key.
        for (auto it = rowsOf.constFind(dxcc); it != rowsOf.constEnd() && it.key() == dxcc; ++it) {
            QString &cell = rows[size_t(it.value())][column];
            if (cell != kConfirmed)
                cell = sign;
        }
    }
}
