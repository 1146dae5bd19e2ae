#include "map/WorkedSquares.h"

#include "map/LocatorGrid.h"
#include "settings/KelvoranError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <vector>

MapSelection &sharedMapSelection()
{
    static MapSelection selection;
    return selection;
}

namespace {

const char *const kListHead = "SELECT DISTINCT(SUBSTR(GRIDSQUARE,1,4)) AS grid FROM adif";
const char *const kCountHead = "SELECT COUNT(DISTINCT(SUBSTR(GRIDSQUARE,1,4))) AS number FROM adif";

QString selectionTail(const MapSelection &selection)
{
    const bool allBands = selection.band == QLatin1String("All");
    const bool allModes = selection.mode.isEmpty();
    if (allBands && allModes)
        return QStringLiteral(" WHERE length(GRIDSQUARE) > 3 ORDER BY GRIDSQUARE");
    if (allBands)
        return QStringLiteral(" WHERE length(GRIDSQUARE) > 3 AND MODE =:mod ORDER BY GRIDSQUARE");
    if (allModes)
        return QStringLiteral(" WHERE length(GRIDSQUARE) > 3 AND BAND =:band ORDER BY GRIDSQUARE");
    return QStringLiteral(" WHERE length(GRIDSQUARE) > 3 AND BAND =:band  AND MODE =:mod ORDER BY GRIDSQUARE");
}

// The distinct squares of a listing statement's rows.
struct Collected {
    QStringList squares;
    int skipped = 0;
};

Collected collect(QSqlQuery &q)
{
    Collected out;
    std::vector<bool> seen(LocatorGrid::SquareCount, false);
    while (q.next()) {
        const QString text = q.value(0).toString();
        const int index = LocatorGrid::squareIndex(text);
        if (index < 0) {
            ++out.skipped;
            continue;
        }
        if (seen[index])
            continue; // "jn18" and "JN18" are one square
        seen[index] = true;
        out.squares << text.left(4).toUpper();
    }
    return out;
}

} // namespace

QString WorkedSquaresSql::listStatement(const MapSelection &selection)
{
    return QLatin1String(kListHead) + selectionTail(selection);
}

QString WorkedSquaresSql::countStatement(const MapSelection &selection)
{
    return QLatin1String(kCountHead) + selectionTail(selection);
}

QString WorkedSquaresSql::totalStatement()
{
    return QStringLiteral("SELECT COUNT(DISTINCT(SUBSTR(GRIDSQUARE,1,4))) AS count FROM adif WHERE length(GRIDSQUARE) > 3");
}

WorkedSquaresQuery::WorkedSquaresQuery(const QString &path)
    : m_connection(QStringLiteral("map"), path, LogConnection::Options{true, LogConnection::kDefaultBusyTimeoutMs})
{
}

WorkedSquares WorkedSquaresQuery::load(const MapSelection &selection)
{
    // Disconnect on every way out, the error included.
    struct Disconnect {
        LogConnection &connection;
        ~Disconnect() { connection.close(); }
    } disconnect{m_connection};

    m_connection.open();
    WorkedSquares result;
    {
        auto list = [&](const MapSelection &s) {
            QSqlQuery q(m_connection.database());
            q.setForwardOnly(true);
            if (!q.prepare(WorkedSquaresSql::listStatement(s)))
                throw KelvoranError(sqlErrorText(q.lastError()));
            if (s.band != QLatin1String("All"))
                q.bindValue(QStringLiteral(":band"), s.band);
            if (!s.mode.isEmpty())
                q.bindValue(QStringLiteral(":mod"), s.mode);
            if (!q.exec())
                throw KelvoranError(sqlErrorText(q.lastError()));
            Collected c = collect(q);
            if (q.lastError().isValid())
                throw KelvoranError(sqlErrorText(q.lastError()));
            return c;
        };
        // The whole log's squares are counted from the same listing as the selection's, so that
        // a row that is not a square is counted nowhere.
        const MapSelection everything;
        const Collected all = list(everything);
        result.total = int(all.squares.size());
        if (selection == everything) {
            result.squares = all.squares;
            result.skippedRows = all.skipped;
        } else {
            Collected chosen = list(selection);
            result.squares = std::move(chosen.squares);
            result.skippedRows = chosen.skipped;
        }
    }
    return result;
}
