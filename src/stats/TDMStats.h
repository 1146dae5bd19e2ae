#pragma once

#include "log/LogDatabase.h"

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

struct sqlite3_stmt;

// The bands and modes of the award statistics, in the order the windows and reports show them
// (the windows show those of ShownModes).
namespace StatsLists {
const QStringList &bands(); // "160m", "80m", "60m" ... "2m" (twelve bands)
const QStringList &modes(); // "JT65", "JT9", "FT8", "FT4"
// The number that names a mode in the keys of TotalQSO ("FT8" -> "8", "JT65" -> "65").
QString modeNumber(const QString &mode);
// The keys TotalQSO answers.
const QStringList &totalKeys();
} // namespace StatsLists

// Every count of the award statistics: distinct entities, states, zones or squares worked
// ("N") or confirmed ("Y") on one band in one mode, and the log's totals. Each answer is one
// aggregate query over the log at that moment, on one read-only connection whose statements
// are prepared once and reset after every answer (no read is left open between answers).
// A failure (no file, no table) throws KelvoranError with the engine's text; the next call
// connects again.
class TDMStats {
public:
    explicit TDMStats(const QString &path = {}); // empty: the program's log, looked up at every call
    ~TDMStats();
    TDMStats(const TDMStats &) = delete;
    TDMStats &operator=(const TDMStats &) = delete;

    // Column is "CQZ" or "ITUZ".
    int ZoneCount(const QString &column, const QString &mode, const QString &band, const QString &flag);
    int WASCount(const QString &mode, const QString &band, const QString &flag);
    int DXCCCount(const QString &band, const QString &mode, const QString &flag); // band first
    int StatsLoc(const QString &mode, const QString &band, const QString &flag);
    int TotalQSO(const QString &key);

    // The entities with a confirmed QSO in the mode and the bands of those QSOs (the per-mode
    // DXCC windows): the distinct (DXCC, BAND) pairs.
    std::vector<std::pair<QString, QString>> confirmedEntityBands(const QString &mode);
    // The same for every QSO in the mode, confirmed or not.
    std::vector<std::pair<QString, QString>> workedEntityBands(const QString &mode);

    // The statement behind each answer (the benchmark runs them literally).
    static QString zoneStatement(const QString &column, const QString &flag);
    static QString wasStatement(const QString &flag);
    static QString dxccStatement(const QString &flag);
    static QString locStatement(const QString &flag);
    static QString totalStatement(const QString &key);

    void disconnect();
    bool isConnected() const { return m_connection.isOpen(); }

private:
    using Binds = std::vector<std::pair<const char *, QString>>;
    sqlite3_stmt *statement(const QString &text);
    int count(const QString &text, const Binds &binds);
    // The rows of a DISTINCT (DXCC, BAND) statement in one mode; qsl (when given) binds ":qslr".
    std::vector<std::pair<QString, QString>> entityBands(const QString &text, const QString &mode, const char *qsl);
    void usePath();

    QString m_fixedPath;
    LogConnection m_connection;
    std::map<QString, sqlite3_stmt *> m_statements;
};
