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
    case Outcome::Damaged:
        break;
    }
    QString text = line("LogDamaged", {path, problem}) + QLatin1Char('\n');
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
        return finish(isBusyCode(code) ? LogCheck::Outcome::Busy : LogCheck::Outcome::Damaged, text);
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

    // An empty file, or one whose table was dropped, is a log without QSOs.
    rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='adif'", -1, &stmt,
                            nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return engineFailure(rc);
    }
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE) {
        const QByteArray schema = logSchemaSql().toUtf8();
        rc = sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return engineFailure(rc);
        check.tableAdded = true;
    } else if (rc != SQLITE_ROW) {
        return engineFailure(rc);
    }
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
        const QString copy = QStringLiteral(" A copy of it was kept in \"%1\".");
        const bool copied = !it->check.copyPath.isEmpty();
        const OperatorError refusal = operatorError(QStringLiteral("LogRefused"), english, {it->check.path, it->check.problem});
        if (!copied)
            throw refusal;
        const OperatorError withCopy = operatorError(QStringLiteral("LogRefusedCopy"), copy, {it->check.copyPath});
        throw OperatorError(englishText(refusal) + englishText(withCopy), refusal.message() + withCopy.message());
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
