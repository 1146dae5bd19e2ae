#include "log/WorkedBefore.h"

#include "log/LogHealth.h"
#include "settings/KelvoranError.h"

#include <sqlite3.h>

namespace {
LogConnection::Options readOnly()
{
    LogConnection::Options options;
    options.readOnly = true;
    return options;
}
} // namespace

WorkedBefore::WorkedBefore(const QString &path) : m_connection(QStringLiteral("alert"), path, readOnly()) {}

bool WorkedBefore::isCountColumn(const QString &column) { return LogColumns::isTextColumn(column); }

void WorkedBefore::checkColumn(const QString &column)
{
    if (!isCountColumn(column))
        throw KelvoranError(QStringLiteral("Not a column of the log: \"%1\"").arg(column));
}

WorkedBefore::~WorkedBefore() { disconnect(); }

void WorkedBefore::disconnect()
{
    for (auto &[text, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    m_connection.close();
}

void WorkedBefore::setPath(const QString &path)
{
    if (path == m_connection.path())
        return;
    disconnect();
    m_connection.setPath(path);
}

int WorkedBefore::count(const QString &statement, const Binds &binds)
{
    // Another program holds the log locked: waiting for it at every decode would freeze the
    // board, so nothing is counted until the next check finds the log free.
    if (LogHealth::isBusy(m_connection.path()))
        return 0;
    try {
        return countOrThrow(statement, binds);
    } catch (const KelvoranError &) {
        // The operator has been told the log is damaged: the board keeps showing decodes, with
        // what the file can no longer answer counted as nothing.
        if (LogHealth::isDamaged(m_connection.path()))
            return 0;
        throw;
    }
}

int WorkedBefore::countOrThrow(const QString &statement, const Binds &binds)
{
    m_connection.open();
    sqlite3 *db = nativeLogHandle(m_connection.database());
    auto failure = [&]() -> KelvoranError {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        disconnect(); // a later count starts afresh (the file or the table may have appeared)
        return KelvoranError(error);
    };
    auto it = m_statements.find(statement);
    if (it == m_statements.end()) {
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(prepared);
            throw failure();
        }
        it = m_statements.emplace(statement, prepared).first;
    }
    sqlite3_stmt *query = it->second;
    QByteArray values[4];
    int n = 0;
    for (const auto &[name, value] : binds) {
        values[n] = value.toUtf8();
        const int index = sqlite3_bind_parameter_index(query, (QByteArray(":") + name).constData());
        sqlite3_bind_text(query, index, values[n].constData(), int(values[n].size()), SQLITE_STATIC);
        ++n;
    }
    const int rc = sqlite3_step(query);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(query);
        throw failure();
    }
    const int result = sqlite3_column_int(query, 0);
    // Resetting the statement ends its read, so the next answer sees newer commits.
    sqlite3_reset(query);
    sqlite3_clear_bindings(query);
    return result;
}

int WorkedBefore::CountConfirmed(const QString &column, const QString &value, const QString &mode,
                                 const QString &band)
{
    checkColumn(column);
    return count(QStringLiteral("SELECT COUNT(%1) FROM adif WHERE %1=:donnee AND MODE=:mode AND BAND=:Bande "
                                "AND QSL_RCVD=:qslr")
                     .arg(column),
                 {{"donnee", value}, {"mode", mode}, {"Bande", band}, {"qslr", QStringLiteral("Y")}});
}

int WorkedBefore::CountWorked(const QString &column, const QString &value, const QString &mode,
                              const QString &band, const QString &dxcc)
{
    checkColumn(column);
    return count(QStringLiteral("SELECT COUNT(%1) FROM adif WHERE %1=:donnee AND MODE=:mode AND BAND=:Bande "
                                "AND DXCC=:dxcc")
                     .arg(column),
                 {{"donnee", value}, {"mode", mode}, {"Bande", band}, {"dxcc", dxcc}});
}

int WorkedBefore::CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                                    const QString &band)
{
    checkColumn(column);
    return count(QStringLiteral("SELECT COUNT(SUBSTR(%1,1,4)) FROM adif WHERE SUBSTR(%1,1,4)=:donnee "
                                "AND MODE=:mode AND BAND=:Bande")
                     .arg(column),
                 {{"donnee", value}, {"mode", mode}, {"Bande", band}});
}

int WorkedBefore::CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                                     const QString &qsl)
{
    return count(QStringLiteral("SELECT COUNT(CALL) FROM adif WHERE CALL=:donnee AND MODE=:mode AND BAND=:Bande "
                                "AND QSL_RCVD=:qslr"),
                 {{"donnee", call}, {"mode", mode}, {"Bande", band}, {"qslr", qsl}});
}
