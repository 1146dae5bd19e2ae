#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// Columns of the table adif, in table order, with the lengths the table declares for them.
namespace LogColumns {

const QStringList &all();              // "id" first, then the nineteen text columns
int declaredLength(const QString &column); // in bytes; 0 for id and for unknown names
int indexOf(const QString &column);    // position in table order, -1 when not a column
bool isTextColumn(const QString &column);

} // namespace LogColumns

// A text value as a result set of the log delivers it: at most `bytes` bytes of UTF-8, never
// cutting a character in two.
QString cutToDeclaredLength(const QString &value, int bytes);

// The absolute path of the log database beside the executable.
QString logDatabasePath();

// The message shown when the database engine itself cannot be used at start-up.
inline constexpr const char *kLogStartupFailure = "Failure to create SQLite3 database. Aborting";

// True when opening the log at start-up must end the program: the SQLite driver cannot be
// loaded. A missing table, an unreadable file, a full disk or a read-only folder is not fatal:
// the start-up check (LogHealth) tells what it is.
bool logStartupFailure(const QString &path, QString *error = nullptr);

// One owner's connection to the log file. Every connection waits for a competing writer
// (busy timeout) instead of failing at once; the file is switched to WAL so that readers and
// the one writer never block each other, and the indexes the counts and filters need are
// added when missing. A missing file is never created here: that is left to ensureLogDatabase.
class LogConnection {
public:
    static constexpr int kDefaultBusyTimeoutMs = 3000;

    struct Options {
        bool readOnly = false;
        int busyTimeoutMs = kDefaultBusyTimeoutMs;
        int cacheKiB = 0; // the connection's page cache; 0: the engine's default (2 MiB)
        // Bytes of the file read through a memory map instead of copies into the page cache
        // (0: none). The mapped pages are the system's file cache, shared with every other reader.
        qint64 mapBytes = 0;
    };

    explicit LogConnection(const QString &owner, const QString &path = logDatabasePath());
    LogConnection(const QString &owner, const QString &path, Options options);
    ~LogConnection();
    LogConnection(const LogConnection &) = delete;
    LogConnection &operator=(const LogConnection &) = delete;

    // Connects when not connected; throws KelvoranError with the engine's text on failure.
    void open();
    void close();
    bool isOpen() const;

    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }
    QString path() const { return m_path; }
    void setPath(const QString &path);

private:
    QString m_name;
    QString m_path;
    Options m_options;
};

// The program's short writes to the log (a QSO logged, the log window's changes, the export's
// marks) and its one long writer, the ADIF import on a thread of its own, take turns. A short
// write holds a LogWriteTurn around its transaction: it asks for the turn and waits while the
// import commits what it holds (a fraction of a second). The import holds a LongLogWrite around
// each of its transactions, begins one only when no turn is asked for or held, and commits as
// soon as a turn is asked for (turnWanted, checked between records). A turn waits at most a few
// seconds for an import that does not let go; its write then meets the busy timeout as before.
class LogWriteTurn {
public:
    LogWriteTurn();
    ~LogWriteTurn();
    LogWriteTurn(const LogWriteTurn &) = delete;
    LogWriteTurn &operator=(const LogWriteTurn &) = delete;

    // Moves each time a short write or a transaction of the long writer ends (after its commit
    // or rollback): a reader of the log sees by it that the program has written since.
    static quint64 finishedWrites();
};

class LongLogWrite {
public:
    LongLogWrite(); // waits while a turn is asked for or held
    ~LongLogWrite();
    LongLogWrite(const LongLogWrite &) = delete;
    LongLogWrite &operator=(const LongLogWrite &) = delete;

    static bool turnWanted();
};

// Adds the log's indexes that are missing. Failures (no table, read-only file) are ignored:
// the indexes only speed things up.
void ensureLogIndexes(QSqlDatabase &db);

// The names of the log's indexes the file lacks (none when the file or its table cannot be read).
QStringList missingLogIndexes(const QString &path);
// The indexes the windows read as soon as they open; addLogIndexes() adds the missing ones first.
bool isStartupLogIndex(const QString &name);
// Adds the missing indexes on a connection of its own (any thread), calling `progress` with the
// number added and the number missing before each one and at the end; `stop` set ends it
// between two indexes. Returns the error text, empty on success.
QString addLogIndexes(const QString &path, const std::function<void(int done, int total)> &progress,
                      const std::atomic<bool> *stop = nullptr);
// While set for a file, the program's connections to it leave the missing indexes to the
// build running in the background instead of adding them when they open.
void setLogIndexBuildPending(const QString &path, bool pending);
bool isLogIndexBuildPending(const QString &path);

// The engine's own handle of an open Qt connection to the log, for the two readers that step
// statements directly (the counts and the log window's rows). Throws KelvoranError when the
// driver does not give one.
struct sqlite3;
sqlite3 *nativeLogHandle(const QSqlDatabase &db);

// The statement text for a KelvoranError: the engine's message for a failed statement.
QString sqlErrorText(const class QSqlError &error);
