#pragma once

#include "log/LogDatabase.h"

#include <QString>
#include <QStringList>

// What the map shows: a band ("All" or a band name such as "20m") and a mode (empty for all
// modes, or "JT65", "JT9", "FT8", "FT4").
struct MapSelection {
    QString band = QStringLiteral("All");
    QString mode;
    bool operator==(const MapSelection &) const = default;
};

// The selection shared by every map window for the whole run: a new window starts with the
// last one chosen, all bands and all modes at first.
MapSelection &sharedMapSelection();

// The squares of the log for one selection, as the map draws them.
struct WorkedSquares {
    int total = 0;       // distinct squares in the whole log
    QStringList squares; // distinct squares of the selection, upper case, in the log's order
    int skippedRows = 0; // rows of the selection whose first four characters are not a square
};

namespace WorkedSquaresSql {
// The statement listing the selection's squares (":band" and ":mod" bound as text).
QString listStatement(const MapSelection &selection);
// The statement counting them.
QString countStatement(const MapSelection &selection);
// The count of every square in the log.
QString totalStatement();
} // namespace WorkedSquaresSql

// Reads the worked squares from the log. Each reading connects, runs its statements and
// disconnects again whatever happens, so the map never holds the file between drawings.
class WorkedSquaresQuery {
public:
    explicit WorkedSquaresQuery(const QString &path = logDatabasePath());

    // Throws KelvoranError with the engine's text when the log cannot be read.
    WorkedSquares load(const MapSelection &selection);

    bool isConnected() const { return m_connection.isOpen(); }

private:
    LogConnection m_connection;
};
