#include "log/WorkedBefore.h"

#include "settings/KelvoranError.h"

#include <QSqlError>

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

void WorkedBefore::disconnect()
{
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
    m_connection.open();
    auto it = m_statements.find(statement);
    if (it == m_statements.end()) {
        QSqlQuery query(m_connection.database());
        if (!query.prepare(statement)) {
            const QString error = sqlErrorText(query.lastError());
            disconnect(); // a later count starts afresh (the table may have appeared)
            throw KelvoranError(error);
        }
        it = m_statements.emplace(statement, std::move(query)).first;
    }
    QSqlQuery &query = it->second;
    for (const auto &[name, value] : binds)
        query.bindValue(QLatin1Char(':') + QLatin1String(name), value);
    if (!query.exec() || !query.next()) {
        const QString error = sqlErrorText(query.lastError());
        disconnect();
        throw KelvoranError(error);
    }
    const int result = query.value(0).toInt();
    // Resetting the statement ends its read, so the next answer sees newer commits.
    query.finish();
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
