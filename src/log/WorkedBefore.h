#pragma once

#include "log/LogDatabase.h"

#include <QString>
#include <map>
#include <utility>
#include <vector>

struct sqlite3_stmt;

// The counts the alert board asks of the log for every decode. The statements are prepared
// once on one read-only connection and reset after each answer, so every answer sees the rows
// committed at that moment and no other connection's write ever waits for them.
class WorkedBefore {
public:
    explicit WorkedBefore(const QString &path = logDatabasePath());
    ~WorkedBefore();
    WorkedBefore(const WorkedBefore &) = delete;
    WorkedBefore &operator=(const WorkedBefore &) = delete;

    int CountConfirmed(const QString &column, const QString &value, const QString &mode, const QString &band);
    int CountWorked(const QString &column, const QString &value, const QString &mode, const QString &band,
                    const QString &dxcc);
    int CountWorkedSquare(const QString &column, const QString &value, const QString &mode, const QString &band);
    int CountCallConfirmed(const QString &call, const QString &mode, const QString &band, const QString &qsl);

    // The columns a count may be asked about; any other name is refused before a statement is built.
    static bool isCountColumn(const QString &column);

    // Drops the connection and its statements (the next count connects again).
    void disconnect();
    void setPath(const QString &path);

private:
    using Binds = std::vector<std::pair<const char *, QString>>;
    int count(const QString &statement, const Binds &binds);
    int countOrThrow(const QString &statement, const Binds &binds);
    static void checkColumn(const QString &column);

    LogConnection m_connection;
    std::map<QString, sqlite3_stmt *> m_statements; // prepared once, reset after each answer
};
