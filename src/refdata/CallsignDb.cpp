#include "refdata/CallsignDb.h"

#include "settings/AppPaths.h"
#include "settings/KelvoranError.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

CallsignDb::CallsignDb(const QString &connectionName) : m_connection(connectionName)
{
    if (!QSqlDatabase::contains(m_connection))
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
}

CallsignDb::~CallsignDb() { QSqlDatabase::removeDatabase(m_connection); }

QString CallsignDb::path() { return AppPaths::file(QLatin1String(AppPaths::CallsignDb)); }

CallsignDb::Row CallsignDb::lookup(const QString &call)
{
    const QString file = path();
    if (!QFileInfo(file).isFile())
        throw KelvoranError(QStringLiteral("Callsign database not found: \"%1\"").arg(file));

    Row row;
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw KelvoranError(QStringLiteral("Callsign database: %1").arg(db.lastError().text()));
        {
            QSqlQuery query(db);
            if (!query.prepare(QStringLiteral("SELECT * FROM data WHERE call = :call"))) {
                failure = query.lastError().text();
            } else {
                query.bindValue(QStringLiteral(":call"), call);
                if (!query.exec()) {
                    failure = query.lastError().text();
                } else if (query.next()) {
                    const QSqlRecord record = query.record();
                    auto column = [&](const char *name) {
                        const int i = record.indexOf(QLatin1String(name));
                        return i < 0 ? QString() : query.value(i).toString();
                    };
                    row.found = true;
                    row.state = column("state");
                    row.lotw = column("lotw");
                    row.eqsl = column("eqsl");
                }
            }
        }
        db.close();
    }
    if (!failure.isEmpty())
        throw KelvoranError(QStringLiteral("Callsign database: %1").arg(failure));
    return row;
}

bool CallsignDb::flag(const QString &call, const QString &column)
{
    if (column == QLatin1String("lotw"))
        return lookup(call).lotw == QLatin1String("Y");
    if (column == QLatin1String("eqsl"))
        return lookup(call).eqsl == QLatin1String("Y");
    throw KelvoranError(QStringLiteral("Callsign database has no flag \"%1\"").arg(column));
}

namespace {
CallsignDb &programDb()
{
    static CallsignDb db(QStringLiteral("kelvoran-callsigns"));
    return db;
}
} // namespace

QString LookupDataState(const QString &call) { return programDb().state(call); }

bool LookupDataFlag(const QString &call, const QString &column) { return programDb().flag(call, column); }
