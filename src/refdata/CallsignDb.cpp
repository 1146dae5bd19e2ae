/*
 * Answers what is known about a callsign by merging two SQLite files: the callsign database,
 * opened read-only, and a separate database of learned states. A look-up reads the listed row
 * first, then the learned state, and chooseState decides between them. Learning goes the other
 * way: learnStates first has moveLearnedStates make the database, then writes the states in one
 * transaction. The LoTW flag also depends on the age of the last upload, measured against a day
 * limit that is kept between calls and reread from the configuration when that file changes.
 */
#include "refdata/CallsignDb.h"

#include "settings/AppPaths.h"
#include "settings/KelvoranError.h"

#include "refdata/OwnConnection.h"
#include "refdata/StatesTable.h"
#include "settings/FileStamp.h"
#include "settings/IniFile.h"
#include "settings/OperatorError.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QUuid>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The learned state of `call` and who gave it ("log" or "online"), read-only on the connection
// `name`; empty when the learned-states database does not exist yet or has no row for the call.
std::pair<QString, QString> readLearnedState(const QString &name, const QString &path, const QString &call)
{
    std::pair<QString, QString> found;
    if (!QFileInfo(path).isFile())
        return found;
    {
        // The connection is registered once and found again by name on later calls; the false
        // argument keeps database() from opening it before the path and options below are set.
        QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                       : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // A database that cannot be opened or queried leaves the result empty, so the caller falls
        // back on the listed state instead of failing.
        if (db.open()) {
            QSqlQuery q(db);
            if (q.prepare(QStringLiteral("SELECT state, source FROM learned_states WHERE call = ?"))) {
                q.bindValue(0, call);
                if (q.exec() && q.next())
                    found = {q.value(0).toString(), q.value(1).toString()};
            }
            q.finish();
        }
        db.close();
    }
    return found;
}

} // namespace

CallsignDb::CallsignDb(const QString &connectionName) : m_connection(connectionName)
{
    if (!QSqlDatabase::contains(m_connection))
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
}

CallsignDb::~CallsignDb()
{
    // Qt wants no QSqlDatabase or QSqlQuery object left on a connection when it is removed, which
    // is why the look-ups keep theirs inside inner blocks. The "-learned" connection exists only
    // once a look-up has found the learned-states file.
    QSqlDatabase::removeDatabase(m_connection);
    if (QSqlDatabase::contains(m_connection + QStringLiteral("-learned")))
        QSqlDatabase::removeDatabase(m_connection + QStringLiteral("-learned"));
}

QString CallsignDb::path() { return AppPaths::file(QLatin1String(AppPaths::CallsignDb)); }

CallsignDb::Row CallsignDb::lookup(const QString &call)
{
    const QString file = path();
    if (!QFileInfo(file).isFile())
        throw operatorError(QStringLiteral("CallsignDbMissing"), QStringLiteral("Callsign database not found: \"%1\""), {file});

    Row row;
    // A query error is kept here and thrown after the block, so that the query is finished and the
    // connection closed first.
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        // The file name and options count only when a connection is opened, so one still open is
        // closed before they are set.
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
                    // Columns are found by name because the query selects all of them; a column
                    // the table lacks reads as empty. Without "lotw_date", for instance, the LoTW
                    // flag is judged with no date.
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
            }
        }
        db.close();
    }
    if (!failure.isEmpty())
        throw operatorError(QStringLiteral("CallsignDb"), QStringLiteral("Callsign database: %1"), {failure});
    // This runs whether or not the callsign database had a row: a call known only through learning
    // comes back as found, with a state but empty lotw and eqsl.
    const auto [state, source] = readLearnedState(m_connection + QStringLiteral("-learned"), CallsignFacts::learnedStatesPath(), call);
    if (!state.isEmpty()) {
        row.found = true;
        row.state = CallsignFacts::chooseState(row.state, state, source);
    }
    return row;
}

bool CallsignDb::flag(const QString &call, const QString &column)
{
    // Each flag costs a complete look-up, so a caller that needs several values of one call does
    // better to use lookup once.
    if (column == QLatin1String("lotw"))
        return lookup(call).lotw == QLatin1String("Y");
    if (column == QLatin1String("eqsl"))
        return lookup(call).eqsl == QLatin1String("Y");
    throw KelvoranError(QStringLiteral("Callsign database has no flag \"%1\"").arg(column));
}

namespace {
CallsignDb &programDb()
{
    // Built at the first look-up. Qt ties a connection to the thread that created it, so the
    // program-wide look-ups belong on the thread that made the first one.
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
    // The shape is checked first, so that only two-letter texts reach the table of states.
    if (code.size() != 2 || !code[0].isLetter() || !code[1].isLetter())
        return {};
    try {
        // The code is asked for under entity 291 whatever entity the call has; a table that cannot
        // be read counts as "no such code".
        return LookupStateName(QStringLiteral("291"), code).isEmpty() ? QString() : code;
    } catch (const KelvoranError &) {
        return {};
    }
}

QString learnedStatesPath(const QString &callsignDbPath)
{
    if (callsignDbPath.isEmpty())
        return AppPaths::file(QLatin1String(AppPaths::LearnedStates));
    // Only the file name of the program's own path is used here, placed in the folder of the given
    // callsign database.
    return QFileInfo(callsignDbPath).absolutePath() + QLatin1Char('/') + QFileInfo(QLatin1String(AppPaths::LearnedStates)).fileName();
}

namespace {

const char *const CreateLearned = "CREATE TABLE IF NOT EXISTS learned_states (call VARCHAR(20) PRIMARY KEY,"
                                  " state VARCHAR(5) NOT NULL, source VARCHAR(8) NOT NULL)";

// Runs `work` on a read-write connection of its own to the database at `path`; returns the
// failure's text, empty when none.
template <typename Work>
QString onLearnedDb(const QString &path, Work work)
{
    return onOwnConnection(path, QStringLiteral("kelvoran-learn-"), work);
}

} // namespace

void moveLearnedStates(const QString &callsignDbPath)
{
    const QString file = learnedStatesPath(callsignDbPath);
    // An existing file ends the work at once, so the older rows are taken over only when the
    // database is first made.
    if (QFileInfo::exists(file))
        return;
    const QString previous = callsignDbPath.isEmpty() ? CallsignDb::path() : callsignDbPath;
    const QString fresh = file + QStringLiteral(".new");
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A leftover from an interrupted run would otherwise be opened and built upon.
    QFile::remove(fresh);
    QString failure = onLearnedDb(fresh, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QLatin1String(CreateLearned)))
            return q.lastError().text();
        if (!QFileInfo(previous).isFile())
            return QString();
        // The rows an older copy kept inside the callsign database. A callsign database that
        // cannot be read has none to give (its look-ups report it): the operator's database is
        // made all the same, so that learning never depends on the program's own file.
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS previous"));
        q.bindValue(0, previous);
        if (!q.exec())
            return QString();
        QSqlQuery has(db);
        // The table is looked for first because a callsign database need not have one. OR IGNORE
        // passes over rows that break a constraint of the new table, such as a missing state, and
        // keeps the others.
        if (has.exec(QStringLiteral("SELECT 1 FROM previous.sqlite_master WHERE type = 'table' AND name = 'learned_states'"))
            && has.next())
            q.exec(QStringLiteral("INSERT OR IGNORE INTO learned_states (call, state, source)"
                                  " SELECT call, state, source FROM previous.learned_states"));
        // SQLite refuses to detach a database that a running statement still reads, so this query
        // is ended first.
        has.finish();
        q.exec(QStringLiteral("DETACH DATABASE previous"));
        return QString();
    });
    // QFile::rename does not overwrite: if the target has appeared in the meantime, this fails and
    // the new file is removed below.
    if (failure.isEmpty() && !QFile::rename(fresh, file))
        failure = QStringLiteral("cannot create \"%1\"").arg(file);
    FileStampCheck::filesChanged();
    if (!failure.isEmpty()) {
        QFile::remove(fresh);
        throw operatorError(QStringLiteral("LearnedStates"), QStringLiteral("Learned states: %1"), {failure});
    }
}

bool learnState(const QString &call, const QString &state, Source source, const QString &callsignDbPath)
{
    return learnStates({{call, state}}, source, callsignDbPath) > 0;
}

int learnStates(const QList<QPair<QString, QString>> &states, Source source, const QString &callsignDbPath)
{
    if (states.isEmpty())
        return 0;
    // This must come before the write: if the file were first created below, later calls would
    // find it there and never take over the older rows.
    moveLearnedStates(callsignDbPath);
    int stored = 0;
    const QString failure = onLearnedDb(learnedStatesPath(callsignDbPath), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QLatin1String(CreateLearned)))
            return q.lastError().text();
        QString error;
        db.transaction();
        // The operator's entry always wins; an online one fills in or replaces another online one.
        q.prepare(source == Source::Log
                      ? QStringLiteral("INSERT OR REPLACE INTO learned_states (call, state, source) VALUES (?, ?, 'log')")
                      : QStringLiteral("INSERT INTO learned_states (call, state, source) VALUES (?, ?, 'online') "
                                       "ON CONFLICT(call) DO UPDATE SET state = excluded.state WHERE source <> 'log'"));
        for (const auto &[call, state] : states) {
            // Calls are stored trimmed and in upper case, while look-ups match exactly, so a
            // look-up with a lower-case call misses the learned state. Pairs with an empty call or
            // state are skipped without an error.
            const QString key = call.trimmed().toUpper();
            if (key.isEmpty() || state.isEmpty())
                continue;
            q.bindValue(0, key);
            q.bindValue(1, state);
            if (!q.exec()) {
                error = q.lastError().text();
                break;
            }
            // Counts the writes that took effect, not distinct calls: a call listed twice can
            // count twice.
            stored += q.numRowsAffected() > 0 ? 1 : 0;
        }
        if (error.isEmpty() && !db.commit())
            error = db.lastError().text();
        // All or nothing: one failed row or a failed commit undoes the whole batch, and the count
        // goes back to zero.
        if (!error.isEmpty()) {
            db.rollback();
            stored = 0;
        }
        q.finish();
        return error;
    });
    if (!failure.isEmpty())
        throw operatorError(QStringLiteral("LearnedStates"), QStringLiteral("Learned states: %1"), {failure});
    return stored;
}

QString chooseState(const QString &listed, const QString &learned, const QString &learnedSource)
{
    // With "NY" listed and "MA" learned, source "log" gives "MA" and source "online" gives "NY";
    // with nothing listed, both give "MA".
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
    // The limit is inclusive: with 365 days, an upload 365 days old keeps the flag and one 366
    // days old loses it. A missing or unreadable date keeps the flag, and so does a date in the
    // future.
    if (date.isValid() && date.daysTo(today) > days)
        return {};
    return flag;
}

QString lotwFlag(const QString &flag, const QString &lastUpload)
{
    if (flag != QLatin1String("Y"))
        return {};
    // Today's date is kept until the next local midnight (looked at again every minute, for a
    // changed time zone): asking the system for it costs a file check per call.
    thread_local QDate today;
    // Each thread keeps its own copy, so no lock is needed.
    thread_local qint64 validFrom = 0, validUntil = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The test against validFrom renews the date when the clock has been set back.
    if (!today.isValid() || now < validFrom || now >= validUntil) {
        const QDateTime local = QDateTime::currentDateTime();
        today = local.date();
        validFrom = local.toMSecsSinceEpoch();
        // At 23:59:30 the date is kept for 30 seconds, not 60, so it never outlives its day.
        validUntil = qMin(local.toMSecsSinceEpoch() + 60000,
                          QDateTime(today.addDays(1), QTime(0, 0)).toMSecsSinceEpoch());
    }
    return lotwFlag(flag, lastUpload, lotwRecentDays(), today);
}

int lotwRecentDays()
{
    static QMutex mutex;
    // The stamp, the check and the day count are shared by all threads and change together under
    // this lock.
    const QMutexLocker lock(&mutex);
    static FileStamp stamp;
    static FileStampCheck check;
    static int days = 365;
    // Until a check is due, the last value is returned without looking at the file.
    if (!check.due())
        return days;
    const QString path = AppPaths::configFile();
    const FileStamp now = FileStamp::of(path);
    if (!(now == stamp)) {
        // The stamp is stored before reading, so a configuration that fails to read gives 365 and
        // is not tried again until it changes.
        stamp = now;
        try {
            // Zero or a negative setting is raised to 1.
            days = qMax(1, openConfig().readInt(QStringLiteral("RefData"), QStringLiteral("LotwDays"), 365));
        } catch (const KelvoranError &) {
            days = 365;
        }
    }
    return days;
}

} // namespace CallsignFacts
