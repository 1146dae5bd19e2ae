#include "refdata/CallsignDb.h"

#include "settings/AppPaths.h"
#include "settings/KelvoranError.h"

#include "refdata/StatesTable.h"
#include "settings/FileStamp.h"
#include "settings/IniFile.h"
#include "settings/OperatorError.h"
#include "settings/Settings.h"

#include <QFileInfo>
#include <QMutex>
#include <QUuid>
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
        throw operatorError(QStringLiteral("CallsignDbMissing"), QStringLiteral("Callsign database not found: \"%1\""), {file});

    Row row;
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw operatorError(QStringLiteral("CallsignDb"), QStringLiteral("Callsign database: %1"), {db.lastError().text()});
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
                    row.lotw = CallsignFacts::lotwFlag(column("lotw"), column("lotw_date"), CallsignFacts::lotwRecentDays(),
                                                       QDate::currentDate());
                    row.eqsl = column("eqsl");
                }
                query.finish();
                // A learned state, when the database has the table.
                QSqlQuery learned(db);
                if (learned.prepare(QStringLiteral("SELECT state, source FROM learned_states WHERE call = :call"))) {
                    learned.bindValue(QStringLiteral(":call"), call);
                    if (learned.exec() && learned.next()) {
                        row.found = true;
                        row.state = CallsignFacts::chooseState(row.state, learned.value(0).toString(), learned.value(1).toString());
                    }
                }
            }
        }
        db.close();
    }
    if (!failure.isEmpty())
        throw operatorError(QStringLiteral("CallsignDb"), QStringLiteral("Callsign database: %1"), {failure});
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

namespace CallsignFacts {

bool isUsEntity(const QString &dxcc)
{
    const QString d = dxcc.trimmed();
    return d == QLatin1String("291") || d == QLatin1String("6") || d == QLatin1String("110");
}

QString usStateCode(const QString &text)
{
    const QString code = text.trimmed().toUpper();
    if (code.size() != 2 || !code[0].isLetter() || !code[1].isLetter())
        return {};
    try {
        return LookupStateName(QStringLiteral("291"), code).isEmpty() ? QString() : code;
    } catch (const KelvoranError &) {
        return {};
    }
}

bool learnState(const QString &call, const QString &state, Source source, const QString &dbPath)
{
    return learnStates({{call, state}}, source, dbPath) > 0;
}

int learnStates(const QList<QPair<QString, QString>> &states, Source source, const QString &dbPath)
{
    if (states.isEmpty())
        return 0;
    const QString file = dbPath.isEmpty() ? CallsignDb::path() : dbPath;
    if (!QFileInfo(file).isFile())
        throw operatorError(QStringLiteral("CallsignDbMissing"), QStringLiteral("Callsign database not found: \"%1\""), {file});
    const QString connection = QStringLiteral("kelvoran-learn-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    int stored = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS learned_states (call VARCHAR(20) PRIMARY KEY,"
                                       " state VARCHAR(5) NOT NULL, source VARCHAR(8) NOT NULL)"))) {
                failure = q.lastError().text();
            } else {
                db.transaction();
                // The operator's entry always wins; an online one fills in or replaces another online one.
                q.prepare(source == Source::Log
                              ? QStringLiteral("INSERT OR REPLACE INTO learned_states (call, state, source) VALUES (?, ?, 'log')")
                              : QStringLiteral("INSERT INTO learned_states (call, state, source) VALUES (?, ?, 'online') "
                                               "ON CONFLICT(call) DO UPDATE SET state = excluded.state WHERE source <> 'log'"));
                for (const auto &[call, state] : states) {
                    const QString key = call.trimmed().toUpper();
                    if (key.isEmpty() || state.isEmpty())
                        continue;
                    q.bindValue(0, key);
                    q.bindValue(1, state);
                    if (!q.exec()) {
                        failure = q.lastError().text();
                        break;
                    }
                    stored += q.numRowsAffected() > 0 ? 1 : 0;
                }
                if (failure.isEmpty() && !db.commit())
                    failure = db.lastError().text();
                if (!failure.isEmpty())
                    db.rollback();
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        throw operatorError(QStringLiteral("CallsignDb"), QStringLiteral("Callsign database: %1"), {failure});
    return stored;
}

QString chooseState(const QString &listed, const QString &learned, const QString &learnedSource)
{
    if (!learned.isEmpty() && learnedSource == QLatin1String("log"))
        return learned;
    if (!listed.isEmpty())
        return listed;
    return learned;
}

QString lotwFlag(const QString &flag, const QString &lastUpload, int days, const QDate &today)
{
    if (flag != QLatin1String("Y"))
        return {};
    const QDate date = QDate::fromString(lastUpload, Qt::ISODate);
    if (date.isValid() && date.daysTo(today) > days)
        return {};
    return flag;
}

int lotwRecentDays()
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static FileStamp stamp;
    static int days = 365;
    const QString path = AppPaths::configFile();
    const FileStamp now = FileStamp::of(path);
    if (!(now == stamp)) {
        stamp = now;
        try {
            days = qMax(1, openConfig().readInt(QStringLiteral("RefData"), QStringLiteral("LotwDays"), 365));
        } catch (const KelvoranError &) {
            days = 365;
        }
    }
    return days;
}

} // namespace CallsignFacts
