/*
 * Turns each question about the log into one SQL text, keeps the prepared statement for that text
 * and runs it with bound values over a read-only connection. The counts build their text with the
 * static statement functions, which throw on a bad flag, column or key before the log is touched,
 * and pass it to count(); the entity lists go through entityBands(). Both obtain the statement
 * from statement(), which first follows a changed path and opens the connection. The cached
 * statements belong to that one connection, so they are finalized before it closes and rebuilt
 * after a failure.
 */
#include "stats/TDMStats.h"

#include "settings/KelvoranError.h"
#include "settings/ShownModes.h"

#include <sqlite3.h>

#include <atomic>

namespace {
LogConnection::Options readOnly()
{
    LogConnection::Options options;
    options.readOnly = true;
    return options;
}

QString connectionName()
{
    // Atomic, so modules made in different threads still get different names: "stats-1", then
    // "stats-2".
    static std::atomic<int> serial{0};
    return QStringLiteral("stats-%1").arg(++serial);
}

// The comparison is exact: "y" or an empty flag throws instead of being counted as "worked".
void checkFlag(const QString &flag)
{
    if (flag != QLatin1String("N") && flag != QLatin1String("Y"))
        throw KelvoranError(QStringLiteral("Not a confirmation flag (\"N\" or \"Y\"): \"%1\"").arg(flag));
}

// The keys of TotalQSO and their statements.
const std::vector<std::pair<QString, QString>> &totals()
{
    // Built once, at the first call, and never changed, so the references handed out stay valid.
    // It holds 2 totals for the whole log and 7 for each of the 4 modes, 30 in all.
    static const std::vector<std::pair<QString, QString>> list = [] {
        std::vector<std::pair<QString, QString>> t;
        const QString count = QStringLiteral("SELECT COUNT(id) FROM adif");
        const QString dxcc = QStringLiteral("SELECT COUNT(DISTINCT(DXCC)) FROM adif");
        // Only the first four characters name the square: "JN18AB" and "JN18" count as one. Values
        // shorter than that are kept out by longLoc, which starts with AND and so can only follow
        // a WHERE.
        const QString loc = QStringLiteral("SELECT COUNT(DISTINCT(SUBSTR(GRIDSQUARE,1,4))) FROM adif");
        const QString longLoc = QStringLiteral(" AND length(GRIDSQUARE) > 3");
        t.emplace_back(QStringLiteral("T"), count);
        t.emplace_back(QStringLiteral("DxccT"), dxcc);
        // The first text ends the keys, the second is the value stored in MODE. The endings equal
        // what modeNumber() extracts, so a caller can build "W" + modeNumber("JT65") and find
        // "W65".
        const char *modes[][2] = {{"65", "JT65"}, {"9", "JT9"}, {"8", "FT8"}, {"4", "FT4"}};
        for (const auto &m : modes) {
            const QString n = QLatin1String(m[0]);
            const QString mode = QStringLiteral(" WHERE MODE='%1'").arg(QLatin1String(m[1]));
            const QString conf = QStringLiteral(" WHERE QSL_RCVD='Y' AND MODE='%1'").arg(QLatin1String(m[1]));
            t.emplace_back(QStringLiteral("W") + n, count + mode);
            // The mode's own name is a second key for the same count: "FT8" answers as "W8" does.
            t.emplace_back(QLatin1String(m[1]), count + mode);
            t.emplace_back(QStringLiteral("C") + n, count + conf);
            t.emplace_back(QStringLiteral("DxccW") + n, dxcc + mode);
            t.emplace_back(QStringLiteral("DxccC") + n, dxcc + conf);
            t.emplace_back(QStringLiteral("LocW") + n, loc + mode + longLoc);
            t.emplace_back(QStringLiteral("LocC") + n, loc + conf + longLoc);
        }
        return t;
    }();
    return list;
}
} // namespace

const QStringList &StatsLists::bands() { return ShownModes::knownBands(); }

const QStringList &StatsLists::modes() { return ShownModes::knownModes(); }

QString StatsLists::modeNumber(const QString &mode)
{
    // Everything from the first digit on is the number: "JT65" stops at index 2 and gives "65". A
    // name without a digit gives an empty text.
    qsizetype first = 0;
    while (first < mode.size() && !mode[first].isDigit())
        ++first;
    return mode.mid(first);
}

const QStringList &StatsLists::totalKeys()
{
    static const QStringList list = [] {
        QStringList keys;
        for (const auto &[key, text] : totals())
            keys << key;
        return keys;
    }();
    return list;
}

TDMStats::TDMStats(const QString &path)
    : m_fixedPath(path), m_connection(connectionName(), path.isEmpty() ? logDatabasePath() : path, readOnly())
{
}

TDMStats::~TDMStats() { disconnect(); }

// SQLite will not fully close a connection that still has statements, so they are finalized first.
// Every pointer obtained from statement() is dead afterwards. A second call finds the map empty.
void TDMStats::disconnect()
{
    for (auto &[text, prepared] : m_statements)
        sqlite3_finalize(prepared);
    m_statements.clear();
    m_connection.close();
}

void TDMStats::usePath()
{
    // The program's log is looked up at every call, so a module made before the program's
    // directory is known still reads the right file.
    const QString path = m_fixedPath.isEmpty() ? logDatabasePath() : m_fixedPath;
    // Statements prepared on the old file cannot be run on the new one, so the cache goes before
    // the path changes.
    if (path != m_connection.path()) {
        disconnect();
        m_connection.setPath(path);
    }
}

sqlite3_stmt *TDMStats::statement(const QString &text)
{
    usePath();
    m_connection.open();
    sqlite3 *db = nativeLogHandle(m_connection.database());
    // Looked up only after usePath(), which may have emptied the map. The key is the whole SQL
    // text, so the "N" and "Y" forms of a count are separate entries.
    auto it = m_statements.find(text);
    if (it != m_statements.end())
        return it->second;
    const QByteArray sql = text.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) !=
        SQLITE_OK) {
        // The message is copied before disconnect(), since it belongs to the handle being closed.
        // Finalizing the null statement left by a failed prepare does nothing.
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(prepared);
        disconnect(); // the next call starts afresh (the file or the table may have appeared)
        throw KelvoranError(error);
    }
    return m_statements.emplace(text, prepared).first->second;
}

// The names in binds carry no colon and must be spelled as in the text, which differs between
// statements: the band is ":band" in most, ":Bande" in locStatement().
int TDMStats::count(const QString &text, const Binds &binds)
{
    sqlite3_stmt *query = statement(text);
    // SQLITE_STATIC makes SQLite keep the pointers without copying, so these bytes must live until
    // the bindings are cleared.
    std::vector<QByteArray> values;
    values.reserve(binds.size());
    for (const auto &[name, value] : binds) {
        values.push_back(value.toUtf8());
        const int index = sqlite3_bind_parameter_index(query, (QByteArray(":") + name).constData());
        sqlite3_bind_text(query, index, values.back().constData(), int(values.back().size()), SQLITE_STATIC);
    }
    // An aggregate without GROUP BY yields one row even when nothing matches, its value then being
    // 0. Any other outcome of this step is therefore a failure, not an empty answer.
    const int rc = sqlite3_step(query);
    const int result = rc == SQLITE_ROW ? sqlite3_column_int(query, 0) : 0;
    // Resetting ends the read: no transaction stays open between answers.
    sqlite3_reset(query);
    // A reset keeps the bindings; without this the cached statement would go on pointing at bytes
    // freed on return.
    sqlite3_clear_bindings(query);
    if (rc != SQLITE_ROW) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(nativeLogHandle(m_connection.database())));
        disconnect();
        throw KelvoranError(error);
    }
    return result;
}

// A column name cannot be a bound parameter, so it is written into the text, which is why only the
// two known names are accepted. The single arg() fills both places marked %1. The test against ''
// drops NULL zones too, as that comparison is not true for NULL.
QString TDMStats::zoneStatement(const QString &column, const QString &flag)
{
    if (column != QLatin1String("CQZ") && column != QLatin1String("ITUZ"))
        throw KelvoranError(QStringLiteral("Not a zone column (\"CQZ\" or \"ITUZ\"): \"%1\"").arg(column));
    checkFlag(flag);
    QString text =
        QStringLiteral("SELECT COUNT(DISTINCT(%1)) FROM adif WHERE %1<>'' AND MODE=:mode AND BAND=:band").arg(column);
    // "N" adds no condition, so the worked count includes the confirmed contacts and is never
    // below the "Y" count on the same log.
    if (flag == QLatin1String("Y"))
        text += QStringLiteral(" AND QSL_RCVD=:qsl");
    return text;
}

QString TDMStats::wasStatement(const QString &flag)
{
    checkFlag(flag);
    // The parentheses are needed: AND binds tighter than OR, so without them a row with DXCC '291'
    // would count in every mode and band.
    QString text = QStringLiteral("SELECT COUNT(DISTINCT(STATE)) FROM adif WHERE (DXCC='291' OR DXCC='110') AND "
                                  "STATE<>'' AND MODE=:mode AND BAND=:band");
    if (flag == QLatin1String("Y"))
        text += QStringLiteral(" AND QSL_RCVD=:qsl");
    return text;
}

QString TDMStats::dxccStatement(const QString &flag)
{
    checkFlag(flag);
    return flag == QLatin1String("N")
               ? QStringLiteral("SELECT COUNT(DISTINCT(DXCC)) FROM adif WHERE BAND=:band AND MODE=:mode")
               : QStringLiteral("SELECT COUNT(DISTINCT(DXCC)) FROM adif WHERE BAND=:band AND MODE=:mode AND "
                                "QSL_RCVD=:qslr");
}

QString TDMStats::locStatement(const QString &flag)
{
    checkFlag(flag);
    return flag == QLatin1String("N")
               ? QStringLiteral("SELECT COUNT(DISTINCT(SUBSTR(GRIDSQUARE,1,4))) AS grid FROM adif WHERE MODE=:mode "
                                "AND BAND=:Bande AND length(GRIDSQUARE) > 3")
               : QStringLiteral("SELECT COUNT(DISTINCT(SUBSTR(GRIDSQUARE,1,4))) AS grid FROM adif WHERE MODE=:mode "
                                "AND BAND=:Bande AND QSL_RCVD=:qslr AND length(GRIDSQUARE) > 3");
}

QString TDMStats::totalStatement(const QString &key)
{
    for (const auto &[name, text] : totals())
        if (name == key)
            return text;
    throw KelvoranError(QStringLiteral("Not a key of the log's totals: \"%1\"").arg(key));
}

// The text has ":qsl" only for "Y", so the flag is bound only then. WASCount, DXCCCount and
// StatsLoc follow the same pattern, each with its own parameter names.
int TDMStats::ZoneCount(const QString &column, const QString &mode, const QString &band, const QString &flag)
{
    const QString text = zoneStatement(column, flag);
    if (flag == QLatin1String("Y"))
        return count(text, {{"mode", mode}, {"band", band}, {"qsl", flag}});
    return count(text, {{"mode", mode}, {"band", band}});
}

int TDMStats::WASCount(const QString &mode, const QString &band, const QString &flag)
{
    const QString text = wasStatement(flag);
    if (flag == QLatin1String("Y"))
        return count(text, {{"mode", mode}, {"band", band}, {"qsl", flag}});
    return count(text, {{"mode", mode}, {"band", band}});
}

int TDMStats::DXCCCount(const QString &band, const QString &mode, const QString &flag)
{
    const QString text = dxccStatement(flag);
    if (flag == QLatin1String("Y"))
        return count(text, {{"band", band}, {"mode", mode}, {"qslr", flag}});
    return count(text, {{"band", band}, {"mode", mode}});
}

int TDMStats::StatsLoc(const QString &mode, const QString &band, const QString &flag)
{
    const QString text = locStatement(flag);
    if (flag == QLatin1String("Y"))
        return count(text, {{"mode", mode}, {"Bande", band}, {"qslr", flag}});
    return count(text, {{"mode", mode}, {"Bande", band}});
}

// Nothing is bound: the mode is already written into these texts.
int TDMStats::TotalQSO(const QString &key) { return count(totalStatement(key), {}); }

std::vector<std::pair<QString, QString>> TDMStats::confirmedEntityBands(const QString &mode)
{
    // DISTINCT covers the whole row despite the parentheses: an entity confirmed on 20m and 40m
    // gives two pairs.
    return entityBands(QStringLiteral("SELECT DISTINCT(DXCC), BAND FROM adif WHERE MODE=:mode AND QSL_RCVD=:qslr"),
                       mode, "Y");
}

std::vector<std::pair<QString, QString>> TDMStats::workedEntityBands(const QString &mode)
{
    return entityBands(QStringLiteral("SELECT DISTINCT DXCC, BAND FROM adif WHERE MODE=:mode"), mode, nullptr);
}

// Unlike count(), this reads until SQLITE_DONE, so no rows at all is a valid, empty result. The
// mode's bytes in m must outlive the stepping, as they are bound without a copy.
std::vector<std::pair<QString, QString>> TDMStats::entityBands(const QString &text, const QString &mode,
                                                               const char *qsl)
{
    sqlite3_stmt *query = statement(text);
    const QByteArray m = mode.toUtf8();
    sqlite3_bind_text(query, sqlite3_bind_parameter_index(query, ":mode"), m.constData(), int(m.size()),
                      SQLITE_STATIC);
    if (qsl)
        sqlite3_bind_text(query, sqlite3_bind_parameter_index(query, ":qslr"), qsl, -1, SQLITE_STATIC);
    std::vector<std::pair<QString, QString>> rows;
    int rc;
    // A NULL column comes back as a null pointer with length 0 and becomes an empty text.
    auto column = [query](int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, i)),
                                 sqlite3_column_bytes(query, i));
    };
    while ((rc = sqlite3_step(query)) == SQLITE_ROW)
        rows.emplace_back(column(0), column(1));
    sqlite3_reset(query);
    sqlite3_clear_bindings(query);
    // An error part way through discards the rows already read: the caller gets the full list or
    // an exception.
    if (rc != SQLITE_DONE) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(nativeLogHandle(m_connection.database())));
        disconnect();
        throw KelvoranError(error);
    }
    return rows;
}
