#include "log/LogHealth.h"

#include "log/LogSchema.h"
#include "settings/Captions.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <sqlite3.h>

#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct Verdict {
    bool checking = false;
    LogCheck check;
};

QMutex gMutex;
QHash<QString, Verdict> gVerdicts; // by absolute path

// Asked at every decode for the same path: each thread keeps its last absolute one.
QString keyOf(const QString &path)
{
    thread_local QString lastPath, lastKey;
    if (path.isEmpty() || path != lastPath) {
        const QString key = QFileInfo(path).absoluteFilePath();
        if (path != key)
            return key; // relative: follows the current folder
        lastPath = path;
        lastKey = key;
    }
    return lastKey;
}

bool isBusyCode(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

// Below this, a disk that fails the engine's input or output counts as full: the engine's files
// beside the log (its write-ahead log and shared memory) need more than that to be made.
constexpr qint64 kNearlyFullBytes = 1024 * 1024;

// A failure that is not the file's fault: the disk is full, or the folder or the file cannot
// be written. Told apart by the system's own error, then by the file system's state (the
// engine does not always keep the system's error of a failed file beside the log).
LogCheck::Outcome failureOutcome(int code, int systemError, const QString &path)
{
    if (isBusyCode(code))
        return LogCheck::Outcome::Busy;
    const int primary = code & 0xFF;
    if (primary == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT)
        return LogCheck::Outcome::NoRoom;
    if (primary == SQLITE_READONLY || systemError == EROFS || systemError == EACCES || systemError == EPERM)
        return LogCheck::Outcome::ReadOnly;
    if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN)
        return LogCheck::Outcome::Damaged;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct statvfs disk {};
    if (::statvfs(folder.constData(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY)
            return LogCheck::Outcome::ReadOnly;
        if (qint64(disk.f_bavail) * qint64(disk.f_frsize) < kNearlyFullBytes)
            return LogCheck::Outcome::NoRoom;
    }
    if (::access(folder.constData(), W_OK) != 0)
        return LogCheck::Outcome::ReadOnly;
    return LogCheck::Outcome::Damaged;
}

// The damaged file as it was, beside it, before anything writes to it again.
void keepCopy(LogCheck &check)
{
    if (!QFileInfo(check.path).isFile() || QFileInfo(check.path).size() == 0)
        return;
    const QString copy = check.path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile source(check.path);
    if (source.copy(copy))
        check.copyPath = copy;
    else
        check.copyError = source.errorString();
}

} // namespace

bool LogCheck::passing() const
{
    return outcome == Outcome::Busy || outcome == Outcome::NoRoom || outcome == Outcome::ReadOnly;
}

QString LogCheck::shownProblem() const
{
    if (!noLogTable)
        return problem;
    return Captions(QStringLiteral("Errors")).text(QStringLiteral("LogNoTable"), problem);
}

QString LogCheck::operatorMessage() const
{
    const Captions errors(QStringLiteral("Errors"));
    const auto line = [&errors](const char *key, const QStringList &args) {
        return fillArguments(errors.text(QLatin1String(key)), args);
    };
    switch (outcome) {
    case Outcome::Ok:
        return QString();
    case Outcome::Busy:
        return line("LogBusy", {path, problem});
    case Outcome::NoRoom:
        return line("LogNoRoom", {path, problem});
    case Outcome::ReadOnly:
        return line("LogReadOnly", {path, problem});
    case Outcome::Damaged:
        break;
    }
    QString text = line("LogDamaged", {path, shownProblem()}) + QLatin1Char('\n');
    if (!copyPath.isEmpty())
        text += line("LogCopyKept", {copyPath}) + QLatin1Char('\n');
    else if (!copyError.isEmpty())
        text += line("LogNoCopy", {copyError}) + QLatin1Char('\n');
    text += line("LogNotWritten", {});
    return text;
}

LogCheck checkLogFile(const QString &path)
{
    LogCheck check;
    check.path = QFileInfo(path).absoluteFilePath();
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(check.path);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    auto finish = [&](LogCheck::Outcome outcome, const QString &problem) {
        check.outcome = outcome;
        check.problem = problem;
        sqlite3_close_v2(db);
        db = nullptr;
        if (outcome == LogCheck::Outcome::Damaged)
            keepCopy(check);
        return check;
    };
    auto engineFailure = [&](int code) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
        return finish(failureOutcome(code, db ? sqlite3_system_errno(db) : 0, check.path), text);
    };
    if (rc != SQLITE_OK)
        return engineFailure(rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 200); // never the long wait of the program's own connections

    // The quick check reads every page once; "ok" is its only good answer.
    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(5)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return engineFailure(rc);
    }
    QStringList findings;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        findings << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return engineFailure(rc);
    if (findings != QStringList{QStringLiteral("ok")})
        return finish(LogCheck::Outcome::Damaged, findings.join(QStringLiteral("; ")));

    // An empty file (no table at all) is a log without QSOs. A database holding other tables
    // but not the log's is not a log: giving it an empty table would show every decode as new.
    rc = sqlite3_prepare_v2(db, "SELECT count(*), count(CASE WHEN name='adif' THEN 1 END) FROM sqlite_master "
                                "WHERE type='table'", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return engineFailure(rc);
    }
    rc = sqlite3_step(stmt);
    const int tables = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    const bool hasLogTable = rc == SQLITE_ROW && sqlite3_column_int(stmt, 1) > 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        return engineFailure(rc);
    if (!hasLogTable && tables > 0) {
        check.noLogTable = true;
        return finish(LogCheck::Outcome::Damaged, QStringLiteral("it has no table adif: it is not a log"));
    }
    if (!hasLogTable) {
        const QByteArray schema = logSchemaSql().toUtf8();
        rc = sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return engineFailure(rc);
        check.tableAdded = true;
    }
    // A sound log that cannot be written (a read-only folder or file): QSOs cannot be logged.
    if (sqlite3_db_readonly(db, "main") == 1)
        return finish(LogCheck::Outcome::ReadOnly, QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)));
    return finish(LogCheck::Outcome::Ok, QString());
}

void LogHealth::markChecking(const QString &path)
{
    QMutexLocker lock(&gMutex);
    Verdict &v = gVerdicts[keyOf(path)];
    v.checking = true;
}

void LogHealth::record(const LogCheck &check)
{
    QMutexLocker lock(&gMutex);
    gVerdicts[keyOf(check.path)] = Verdict{false, check};
}

void LogHealth::forget(const QString &path)
{
    QMutexLocker lock(&gMutex);
    gVerdicts.remove(keyOf(path));
}

void LogHealth::requireWritable(const QString &path)
{
    QMutexLocker lock(&gMutex);
    const auto it = gVerdicts.constFind(keyOf(path));
    if (it == gVerdicts.constEnd())
        return;
    if (it->checking)
        throw operatorError(QStringLiteral("LogStillChecking"),
                            QStringLiteral("The log \"%1\" is still being checked; nothing was written. Try again in a moment."),
                            {keyOf(path)});
    if (it->check.outcome == LogCheck::Outcome::Damaged) {
        const QString english = QStringLiteral("The log \"%1\" is damaged (%2); nothing was written to it.");
        const QString copy = QStringLiteral("A copy of it was kept in \"%1\".");
        const bool copied = !it->check.copyPath.isEmpty();
        const OperatorError refusal = operatorError(QStringLiteral("LogRefused"), english, {it->check.path, it->check.problem});
        if (!copied)
            throw refusal;
        const OperatorError withCopy = operatorError(QStringLiteral("LogRefusedCopy"), copy, {it->check.copyPath});
        // Two sentences: the language files keep no space at the start of a text.
        const QLatin1Char space(' ');
        throw OperatorError(englishText(refusal) + space + englishText(withCopy),
                            refusal.message() + space + withCopy.message());
    }
}

bool LogHealth::isDamaged(const QString &path)
{
    QMutexLocker lock(&gMutex);
    const auto it = gVerdicts.constFind(keyOf(path));
    return it != gVerdicts.constEnd() && !it->checking && it->check.outcome == LogCheck::Outcome::Damaged;
}

bool LogHealth::isBusy(const QString &path)
{
    QMutexLocker lock(&gMutex);
    const auto it = gVerdicts.constFind(keyOf(path));
    return it != gVerdicts.constEnd() && it->check.outcome == LogCheck::Outcome::Busy;
}

LogCheck::Outcome LogHealth::outcome(const QString &path)
{
    QMutexLocker lock(&gMutex);
    const auto it = gVerdicts.constFind(keyOf(path));
    return it == gVerdicts.constEnd() ? LogCheck::Outcome::Ok : it->check.outcome;
}

void LogHealth::markBusy(const QString &path, const QString &problem)
{
    QMutexLocker lock(&gMutex);
    Verdict &v = gVerdicts[keyOf(path)];
    if (v.check.outcome == LogCheck::Outcome::Damaged)
        return;
    v.check.outcome = LogCheck::Outcome::Busy;
    v.check.path = keyOf(path);
    v.check.problem = problem;
}

void LogHealth::probeLock(const QString &path)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    const QString problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    if (!isBusyCode(rc))
        return;
    LogCheck busy;
    busy.outcome = LogCheck::Outcome::Busy;
    busy.path = keyOf(path);
    busy.problem = problem;
    record(busy);
}
