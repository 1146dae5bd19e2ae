/*
 * Reads the distinct four-character squares of the log from SQLite for a band and mode selection.
 * The selection becomes an SQL text with named parameters, a Listing prepares, binds and steps it,
 * and load gathers the whole log's total and the selection's squares into one result. The
 * connection is open only during load, and each statement must be finalized before it closes.
 */
#include "map/WorkedSquares.h"

#include "map/LocatorGrid.h"
#include "settings/KelvoranError.h"

#include <sqlite3.h>
#include <vector>

MapSelection &sharedMapSelection()
{
    // Created at the first call and returned by reference, so a caller's change is seen by all
    // later callers.
    static MapSelection selection;
    return selection;
}

namespace {

const char *const kListHead = "SELECT DISTINCT(SUBSTR(GRIDSQUARE,1,4)) AS grid FROM adif";
const char *const kCountHead = "SELECT COUNT(DISTINCT(SUBSTR(GRIDSQUARE,1,4))) AS number FROM adif";

// Names a parameter only where it filters: band "20m" with an empty mode gives the tail with :band
// alone. The length test also drops rows whose locator is NULL.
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
    // Counts rows of the statement, where DISTINCT has already merged equal texts: ten contacts
    // with the same unusable four characters count once.
    int skipped = 0;
};

// One listing statement, stepped on the engine's handle (some 30,000 rows at most, read as
// bytes) and finalized on every way out.
class Listing {
public:
    Listing(sqlite3 *db, const QString &sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        // The destructor does not run when a constructor throws, but nothing leaks, since SQLite
        // leaves the statement null when preparing fails.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            throw error();
    }
    ~Listing() { sqlite3_finalize(m_statement); }
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;

    void bind(const char *name, const QString &value)
    {
        // The index is 0 when the statement lacks this parameter, which lets load bind both values
        // to any of the four forms.
        const int index = sqlite3_bind_parameter_index(m_statement, name);
        if (index == 0)
            return;
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when
        // bind returns.
        if (sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            throw error();
    }

    Collected collect()
    {
        Collected out;
        // One flag for each of the 18 × 18 × 100 = 32,400 squares; DISTINCT compares case, so
        // duplicates in other letters still arrive here.
        std::vector<bool> seen(LocatorGrid::SquareCount, false);
        int rc;
        while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
            // The text is fetched before its length, so that the length is that of the UTF-8 form.
            // The pointer lasts only until the next step, hence the copy into a QString.
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, 0));
            const int size = sqlite3_column_bytes(m_statement, 0);
            const QString text = QString::fromUtf8(bytes, size);
            const int index = LocatorGrid::squareIndex(text);
            if (index < 0) {
                ++out.skipped;
                continue;
            }
            if (seen[size_t(index)])
                continue; // "jn18" and "JN18" are one square
            seen[size_t(index)] = true;
            out.squares << text.left(4).toUpper();
        }
        // The loop also ends on an error; throwing then discards the partial list.
        if (rc != SQLITE_DONE)
            throw error();
        return out;
    }

private:
    KelvoranError error() const { return KelvoranError(QString::fromUtf8(sqlite3_errmsg(m_db))); }
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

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
        // Declared before open(), so a failed opening closes the connection as well.
        LogConnection &connection;
        ~Disconnect() { connection.close(); }
    } disconnect{m_connection};

    m_connection.open();
    sqlite3 *db = nativeLogHandle(m_connection.database());
    // The statement lives only inside this lambda and is finalized before the connection closes.
    auto list = [&](const MapSelection &s) {
        Listing listing(db, WorkedSquaresSql::listStatement(s));
        listing.bind(":band", s.band);
        listing.bind(":mod", s.mode);
        return listing.collect();
    };
    // The whole log's squares are counted from the same listing as the selection's, so that a
    // row that is not a square is counted nowhere.
    WorkedSquares result;
    const MapSelection everything;
    Collected all = list(everything);
    result.total = int(all.squares.size());
    // With all bands and all modes the first listing already is the answer, and no second one is
    // run.
    if (selection == everything) {
        result.squares = std::move(all.squares);
        result.skippedRows = all.skipped;
    } else {
        Collected chosen = list(selection);
        result.squares = std::move(chosen.squares);
        result.skippedRows = chosen.skipped;
    }
    return result;
}
