#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QUuid>

// Runs `work(QSqlDatabase &)` on a connection of its own to the SQLite database at `path`, named
// from `prefix` and made unique, and removes that connection afterwards. Returns the failure's
// text (opening, or what `work` returned), empty when none.
template <typename Work>
QString onOwnConnection(const QString &path, const QString &prefix, Work work)
{
    const QString name = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            failure = db.lastError().text();
        else
            failure = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}
