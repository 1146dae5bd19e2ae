/*
 * Counts the rows of adif whose mode is exactly "MFSK" and renames them to FT4. Both functions use
 * the same condition, so the number counted is the number changed unless the log is written in
 * between. After a successful correction a second run finds nothing and returns 0.
 */
#include "log/MfskCorrection.h"

#include "log/LogDatabase.h"
#include "log/LogHealth.h"
#include "settings/KelvoranError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

int MfskCorrection::count(const QString &logPath)
{
    LogConnection connection(QStringLiteral("mfsk-count"), logPath);
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM adif WHERE MODE='MFSK'")) || !query.next())
        throw KelvoranError(sqlErrorText(query.lastError()));
    return query.value(0).toInt();
}

int MfskCorrection::correct(const QString &logPath)
{
    LogHealth::requireWritable(logPath); // a damaged log is never written
    LogConnection connection(QStringLiteral("mfsk-correct"), logPath);
    connection.open();
    QSqlDatabase db = connection.database();
    // Taken before the transaction begins and held until the function returns, so the commit falls
    // within the turn.
    const LogWriteTurn turn; // an import running commits first
    if (!db.transaction())
        throw KelvoranError(sqlErrorText(db.lastError()));
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("UPDATE adif SET MODE='FT4' WHERE MODE='MFSK'"))) {
        const QString error = sqlErrorText(query.lastError());
        db.rollback();
        throw KelvoranError(error);
    }
    // Read while the query still holds the result of the UPDATE.
    const int changed = query.numRowsAffected();
    if (!db.commit()) {
        const QString error = sqlErrorText(db.lastError());
        db.rollback();
        throw KelvoranError(error);
    }
    return changed;
}
