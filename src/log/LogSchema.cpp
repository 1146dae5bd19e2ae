/*
 * Supplies the statement that declares the log's table and uses it to build a new log file; a file
 * that already exists is left as it is, whatever it holds.
 */
#include "log/LogSchema.h"

#include "log/LogSchemaSql.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

QString logSchemaSql() { return QString::fromUtf8(kLogSchemaSql); }

void ensureLogDatabase(const QString &path)
{
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString name = QStringLiteral("create-log-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(logSchemaSql()))
                error = query.lastError().text();
            db.close();
        }
    }
    // Qt wants no QSqlDatabase or QSqlQuery of a connection alive when its name is removed, hence
    // the inner block and the error text kept outside it.
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw operatorError(QStringLiteral("LogCreate"), QStringLiteral("Cannot create the log \"%1\": %2"), {path, error});
}
