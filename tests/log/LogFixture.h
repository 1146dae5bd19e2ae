/*
 * Gives tests direct SQL access to the adif table of a log file, beside the connections the
 * program opens on it. A FixtureDb registers one named connection for its lifetime, and its
 * methods fetch that connection again through db() for each statement. qso() builds the column map
 * that insert() turns into a row; value() and count() read the table back. Failed statements in
 * exec() and insert() are reported as warnings and do not stop the test.
 */
#pragma once

#include "log/LogSchema.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUuid>

// A small log written through a plain connection of its own, as another program or an older
// copy would have left it (no indexes, rollback journal).
using QsoValues = QMap<QString, QString>;

class FixtureDb {
public:
    explicit FixtureDb(const QString &path)
        : m_name(QStringLiteral("fixture-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // The random part of the name keeps two fixtures apart: adding a connection under a name
        // already in use would replace the first one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~FixtureDb()
    {
        {
            // The handle lives in a block of its own because removeDatabase() needs every
            // QSqlDatabase copy gone; false means the connection is not reopened just to be
            // closed.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    bool exec(const QString &sql)
    {
        QSqlQuery q(db());
        const bool ok = q.exec(sql);
        if (!ok)
            qWarning() << sql << q.lastError().text();
        return ok;
    }
    void createTable() { exec(logSchemaSql()); }

    qint64 insert(const QsoValues &values)
    {
        // Map keys come sorted, and the same index ties column and placeholder: CALL and export
        // give (CALL,export) VALUES (:p0,:p1).
        QStringList columns = values.keys();
        QStringList params;
        for (int i = 0; i < columns.size(); ++i)
            params << QStringLiteral(":p%1").arg(i);
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO adif (%1) VALUES (%2)").arg(columns.join(','), params.join(',')));
        for (int i = 0; i < columns.size(); ++i)
            q.bindValue(params[i], values.value(columns[i]));
        if (!q.exec())
            qWarning() << q.lastError().text();
        return q.lastInsertId().toLongLong();
    }

    QString value(qint64 id, const QString &column)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT %1 FROM adif WHERE id=:id").arg(column));
        q.bindValue(QStringLiteral(":id"), id);
        q.exec();
        // Tells a missing row from an empty column.
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    int count(const QString &where = QStringLiteral("1"))
    {
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM adif WHERE ") + where);
        // -1 keeps a failed query from passing for an empty table.
        return q.next() ? q.value(0).toInt() : -1;
    }

private:
    QString m_name;
};

inline QsoValues qso(const QString &call, const QString &date, const QString &time, const QString &band,
                     const QString &mode, const QsoValues &more = {})
{
    QsoValues v{{"CALL", call},     {"QSO_DATE", date}, {"TIME_ON", time},  {"TIME_OFF", time},
                {"BAND", band},     {"MODE", mode},     {"QSL_SENT", "N"},  {"QSL_RCVD", "N"},
                {"export", "N"},    {"DXCC", "291"},    {"GRIDSQUARE", ""}, {"STATE", ""}};
    // Entries of more replace the defaults, so a station outside DXCC 291 needs its own number
    // there.
    for (auto it = more.begin(); it != more.end(); ++it)
        v[it.key()] = it.value();
    return v;
}
