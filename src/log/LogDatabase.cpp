#include "log/LogDatabase.h"

#include "log/LogHealth.h"
#include "settings/AppPaths.h"
#include "settings/KelvoranError.h"

#include <QAtomicInteger>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QDeadlineTimer>
#include <QWaitCondition>
#include <sqlite3.h>
#include <vector>

namespace {

struct ColumnSpec {
    const char *name;
    int length;
};

// As the delivered database declares them (data/sqlite/log-schema.sql).
constexpr ColumnSpec kColumns[] = {
    {"id", 0},        {"QSO_DATE", 8}, {"TIME_ON", 4},   {"TIME_OFF", 4},  {"CALL", 15},
    {"BAND", 5},      {"FREQ", 10},    {"RST_SENT", 4},  {"RST_RCVD", 4},  {"MODE", 10},
    {"GRIDSQUARE", 6}, {"CQZ", 2},     {"ITUZ", 2},      {"DXCC", 4},      {"COUNTRY", 40},
    {"STATE", 5},     {"CONT", 3},     {"QSL_SENT", 1},  {"QSL_RCVD", 1},  {"export", 255},
};

// Each index serves one family of statements: the counts of a decode, the mode filter, the
// locator map and the newest-first order of the log window.
struct IndexSpec {
    const char *name;
    const char *definition;
    // Read as soon as the windows open (the board's questions, the log window's newest-first
    // order): a log without them gets them before the windows; the others are added while the
    // program already works on the log.
    bool beforeWindows = false;
};
// Each count's index holds all four of its equality columns, so that the planner, which has no
// statistics on the table, never prefers a wider index of another count.
constexpr IndexSpec kIndexes[] = {
    {"adif_call_mode_band_dxcc",
     "CREATE INDEX IF NOT EXISTS adif_call_mode_band_dxcc ON adif (CALL, MODE, BAND, DXCC)", true},
    {"adif_dxcc_mode_band_qsl",
     "CREATE INDEX IF NOT EXISTS adif_dxcc_mode_band_qsl ON adif (DXCC, MODE, BAND, QSL_RCVD)", true},
    {"adif_state_mode_band_dxcc",
     "CREATE INDEX IF NOT EXISTS adif_state_mode_band_dxcc ON adif (STATE, MODE, BAND, DXCC)", true},
    // The square's count reads its whole locator from the index too: without that, the map's
    // covering indexes below would look cheaper to the planner than this three-column search.
    {"adif_square_mode_band_grid",
     "CREATE INDEX IF NOT EXISTS adif_square_mode_band_grid ON adif (SUBSTR(GRIDSQUARE,1,4), MODE, BAND, GRIDSQUARE)",
     true},
    {"adif_date_time", "CREATE INDEX IF NOT EXISTS adif_date_time ON adif (QSO_DATE, TIME_ON)", true},
    // The locator map's listings read only these columns: a band or no choice walks the first
    // in locator order, a mode (with or without a band) searches the second, also in locator order.
    {"adif_gridsquare_mode_band",
     "CREATE INDEX IF NOT EXISTS adif_gridsquare_mode_band ON adif (GRIDSQUARE, MODE, BAND)"},
    {"adif_mode_gridsquare_band",
     "CREATE INDEX IF NOT EXISTS adif_mode_gridsquare_band ON adif (MODE, GRIDSQUARE, BAND)"},
    // The award statistics count distinct entities, zones and squares of one mode and band,
    // worked or confirmed: every column they read is in the index. It matches fewer equalities of
    // a decode's counts than their own four-column indexes, so the planner keeps those for them.
    {"adif_stats_mode_band_dxcc",
     "CREATE INDEX IF NOT EXISTS adif_stats_mode_band_dxcc ON adif (MODE, BAND, DXCC, QSL_RCVD, CQZ, ITUZ, GRIDSQUARE)"},
};

// Indexes of earlier versions, each the first columns of one above that serves its statements as
// well: every insert paid for them (an import of 100,000 QSOs about a fifth of its time). They
// are dropped when a log is opened.
constexpr const char *kRetiredIndexes[] = {"adif_square_mode_band", "adif_mode_band", "adif_gridsquare"};

const QString kDriver = QStringLiteral("QSQLITE");

QString uniqueName(const QString &owner)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("kelvoran-log-%1-%2").arg(owner).arg(++counter);
}

// "mode=rw" keeps the engine from creating an empty file without the table when the log is
// missing; the URL form keeps characters such as '?' or '#' in the path literal.
QString databaseUri(const QString &path, bool readOnly)
{
    QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    uri += readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw");
    return uri;
}

} // namespace

const QStringList &LogColumns::all()
{
    static const QStringList names = [] {
        QStringList list;
        for (const ColumnSpec &c : kColumns)
            list << QString::fromLatin1(c.name);
        return list;
    }();
    return names;
}

int LogColumns::indexOf(const QString &column) { return all().indexOf(column); }

int LogColumns::declaredLength(const QString &column)
{
    const int i = indexOf(column);
    return i < 0 ? 0 : kColumns[i].length;
}

bool LogColumns::isTextColumn(const QString &column) { return indexOf(column) > 0; }

QString cutToDeclaredLength(const QString &value, int bytes)
{
    if (value.size() * 3 <= bytes) // no UTF-8 form of it can be longer
        return value;
    const QByteArray utf8 = value.toUtf8();
    if (utf8.size() <= bytes)
        return value;
    qsizetype end = bytes;
    // Step back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(utf8.constData(), end);
}

QString logDatabasePath() { return AppPaths::file(QLatin1String(AppPaths::LogDb)); }

QString sqlErrorText(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

bool logStartupFailure(const QString &path, QString *error)
{
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        if (error)
            *error = QStringLiteral("SQLite driver not available");
        return true;
    }
    const QString name = uniqueName(QStringLiteral("startup"));
    bool fatal = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
        if (!db.isValid()) {
            fatal = true;
        } else {
            // No wait for another program's lock here: the start-up check reports a busy log.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
            db.setDatabaseName(databaseUri(path, false));
            bool ok = db.open();
            QSqlError failure = db.lastError();
            if (ok) {
                // The first read of the file is where the engine meets the disk.
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
                if (!ok)
                    failure = q.lastError();
            }
            // A file the engine cannot read or write (damaged, locked, a full disk, a read-only
            // folder) is the start-up check's to tell: the program runs on without it.
            if (!ok && error)
                *error = sqlErrorText(failure);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return fatal;
}

sqlite3 *nativeLogHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3 *const *>(v.constData()))
        throw KelvoranError(QStringLiteral("SQLite driver without a native handle"));
    return *static_cast<sqlite3 *const *>(v.constData());
}

void ensureLogIndexes(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='adif'")))
        return;
    QStringList present;
    while (q.next())
        present << q.value(0).toString();
    q.finish();
    for (const IndexSpec &index : kIndexes) {
        if (present.contains(QLatin1String(index.name)))
            continue;
        if (!q.exec(QLatin1String(index.definition)))
            return; // read-only or locked: try again at the next opening
    }
    for (const char *retired : kRetiredIndexes) {
        if (present.contains(QLatin1String(retired)) &&
            !q.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(retired))))
            return;
    }
}

namespace {
struct WriteTurns {
    QMutex mutex;
    QWaitCondition changed;
    int turns = 0;        // asked for or held
    int longWrites = 0;   // transactions of the long writer open
    std::atomic<int> wanted{0};
};

std::atomic<quint64> gFinishedWrites{0}; // writes ended, short and long

WriteTurns gWriteTurns;

WriteTurns &writeTurns() { return gWriteTurns; }

// The longest a short write waits for the import to let go of the log.
constexpr int kTurnWaitMs = 5000;
} // namespace

LogWriteTurn::LogWriteTurn()
{
    WriteTurns &t = writeTurns();
    QMutexLocker lock(&t.mutex);
    ++t.turns;
    t.wanted.store(t.turns);
    const QDeadlineTimer deadline(kTurnWaitMs);
    while (t.longWrites > 0)
        if (!t.changed.wait(&t.mutex, deadline))
            break;
}

LogWriteTurn::~LogWriteTurn()
{
    WriteTurns &t = writeTurns();
    QMutexLocker lock(&t.mutex);
    --t.turns;
    t.wanted.store(t.turns);
    gFinishedWrites.fetch_add(1, std::memory_order_release);
    t.changed.wakeAll();
}

LongLogWrite::LongLogWrite()
{
    WriteTurns &t = writeTurns();
    QMutexLocker lock(&t.mutex);
    while (t.turns > 0)
        t.changed.wait(&t.mutex);
    ++t.longWrites;
}

LongLogWrite::~LongLogWrite()
{
    WriteTurns &t = writeTurns();
    QMutexLocker lock(&t.mutex);
    --t.longWrites;
    gFinishedWrites.fetch_add(1, std::memory_order_release);
    t.changed.wakeAll();
}

bool LongLogWrite::turnWanted() { return writeTurns().wanted.load(std::memory_order_relaxed) > 0; }

quint64 LogWriteTurn::finishedWrites() { return gFinishedWrites.load(std::memory_order_acquire); }

namespace {
QMutex gPendingMutex;
QSet<QString> gPendingBuilds; // absolute paths

QString absolutePath(const QString &path) { return QFileInfo(path).absoluteFilePath(); }
} // namespace

void setLogIndexBuildPending(const QString &path, bool pending)
{
    QMutexLocker lock(&gPendingMutex);
    if (pending)
        gPendingBuilds.insert(absolutePath(path));
    else
        gPendingBuilds.remove(absolutePath(path));
}

bool isLogIndexBuildPending(const QString &path)
{
    QMutexLocker lock(&gPendingMutex);
    return !gPendingBuilds.isEmpty() && gPendingBuilds.contains(absolutePath(path));
}

bool isStartupLogIndex(const QString &name)
{
    for (const IndexSpec &index : kIndexes)
        if (name == QLatin1String(index.name))
            return index.beforeWindows;
    return false;
}

QStringList missingLogIndexes(const QString &path)
{
    QStringList missing;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return missing;
    }
    sqlite3_busy_timeout(db, 200);
    QSet<QString> present;
    bool table = false;
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master WHERE tbl_name='adif'", -1, &q, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(q) == SQLITE_ROW) {
            const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 1)));
            table = table || type == QLatin1String("table");
            present.insert(name);
        }
    }
    sqlite3_finalize(q);
    sqlite3_close_v2(db);
    if (!table)
        return missing;
    for (const IndexSpec &index : kIndexes)
        if (!present.contains(QLatin1String(index.name)))
            missing << QLatin1String(index.name);
    return missing;
}

QString addLogIndexes(const QString &path, const std::function<void(int, int)> &progress, const std::atomic<bool> *stop)
{
    const QStringList missing = missingLogIndexes(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open the log");
        sqlite3_close_v2(db);
        return error;
    }
    // Each index is one write: a QSO written meanwhile waits for the one being built.
    sqlite3_busy_timeout(db, 30000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // The sort of each index's entries, the bulk of the work, shares the processor's cores.
    sqlite3_exec(db, "PRAGMA threads=2", nullptr, nullptr, nullptr);
    QString error;
    int done = 0;
    std::vector<const IndexSpec *> order;
    for (bool first : {true, false})
        for (const IndexSpec &index : kIndexes)
            if (index.beforeWindows == first && missing.contains(QLatin1String(index.name)))
                order.push_back(&index);
    for (const IndexSpec *next : order) {
        const IndexSpec &index = *next;
        if (stop && *stop)
            break;
        if (progress)
            progress(done, int(missing.size()));
        if (sqlite3_exec(db, index.definition, nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            break;
        }
        ++done;
    }
    if (progress && error.isEmpty())
        progress(done, int(missing.size()));
    sqlite3_close_v2(db);
    return error;
}

LogConnection::LogConnection(const QString &owner, const QString &path)
    : LogConnection(owner, path, Options{})
{
}

LogConnection::LogConnection(const QString &owner, const QString &path, Options options)
    : m_name(uniqueName(owner)), m_path(path), m_options(options)
{
}

LogConnection::~LogConnection()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

void LogConnection::setPath(const QString &path)
{
    if (path == m_path)
        return;
    close();
    m_path = path;
}

QSqlDatabase LogConnection::database() const { return QSqlDatabase::database(m_name, false); }

bool LogConnection::isOpen() const { return QSqlDatabase::contains(m_name) && database().isOpen(); }

void LogConnection::close()
{
    if (QSqlDatabase::contains(m_name))
        database().close();
}

void LogConnection::open()
{
    if (isOpen())
        return;
    if (!QSqlDatabase::isDriverAvailable(kDriver))
        throw KelvoranError(QStringLiteral("SQLite driver not available"));
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? database() : QSqlDatabase::addDatabase(kDriver, m_name);
    // No wait while another program holds the log locked (told to the operator at start).
    const int busyTimeoutMs = LogHealth::isBusy(m_path) ? 0 : m_options.busyTimeoutMs;
    QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (m_options.readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    db.setDatabaseName(databaseUri(m_path, m_options.readOnly));
    if (!db.open())
        throw KelvoranError(QStringLiteral("%1: %2").arg(m_path, sqlErrorText(db.lastError())));
    if (m_options.cacheKiB > 0)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size=-%1").arg(m_options.cacheKiB));
    if (m_options.mapBytes > 0)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA mmap_size=%1").arg(m_options.mapBytes));
    if (!m_options.readOnly) {
        QSqlQuery q(db);
        // Both settings are optional speed-ups; a read-only or busy file keeps working without them.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.finish();
        if (!isLogIndexBuildPending(m_path))
            ensureLogIndexes(db);
    }
}
