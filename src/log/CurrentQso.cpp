#include "log/CurrentQso.h"

#include "log/LogDatabase.h"
#include "log/ModeNames.h"
#include "log/LogHealth.h"
#include "log/TypedLogValue.h"
#include "refdata/Locator.h"
#include "settings/KelvoranError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

void CurrentQso::resetExceptRegionCode()
{
    const QString keep = regionCode;
    *this = CurrentQso();
    regionCode = keep;
}

void InsertQso(LogConnection &connection, const QsoEntry &entry, const CurrentQso &qso)
{
    LogHealth::requireWritable(connection.path()); // a damaged log is never written
    connection.open();
    QSqlDatabase db = connection.database();
    const LogWriteTurn turn; // an import running commits first
    if (!db.transaction())
        throw KelvoranError(sqlErrorText(db.lastError()));
    {
        QSqlQuery query(db);
        if (!query.prepare(QString::fromLatin1(kInsertQsoStatement))) {
            const QString error = sqlErrorText(query.lastError());
            db.rollback();
            throw KelvoranError(error);
        }
        const auto bind = [&](const char *name, const QString &value) {
            // Never NULL: an empty panel is logged as the empty text.
            query.bindValue(QLatin1Char(':') + QLatin1String(name), value.isNull() ? QStringLiteral("") : value);
        };
        bind("dateqso", entry.dateExport);
        bind("timeon", entry.timeOn);
        bind("timeoff", entry.timeOff);
        // Call, locator and state in the form the questions compare with, however they were typed.
        bind("indicatif", StoredLogValue(QStringLiteral("CALL"), entry.call));
        bind("band", entry.band);
        bind("frequence", entry.frequency);
        bind("rsts", entry.rstSent);
        bind("rstr", entry.rstReceived);
        bind("mode", LogModeName(entry.mode)); // the name an import gives it too
        bind("loc", CanonicalLocator(entry.locator)); // nothing but a locator is logged as one
        bind("waz", qso.cqZone);
        bind("itu", qso.ituZone);
        bind("dxcc", qso.dxcc);
        bind("country", qso.country);
        bind("region", StoredLogValue(QStringLiteral("STATE"), qso.regionCode));
        bind("cont", qso.continent);
        bind("qsls", QStringLiteral("N"));
        bind("qslr", QStringLiteral("N"));
        bind("export", QStringLiteral("N"));
        if (!query.exec()) {
            const QString error = sqlErrorText(query.lastError());
            query.finish();
            db.rollback();
            throw KelvoranError(error);
        }
        query.finish();
    }
    if (!db.commit()) {
        const QString error = sqlErrorText(db.lastError());
        db.rollback();
        throw KelvoranError(error);
    }
}
