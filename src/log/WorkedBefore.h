#pragma once

#include "log/LogDatabase.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <span>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The counts the alert board asks of the log for every decode. The statements are prepared
// once on one read-only connection and reset after each answer, so every answer sees the rows
// committed at that moment and no other connection's write ever waits for them.
class WorkedBefore {
public:
    explicit WorkedBefore(const QString &path = logDatabasePath());
    ~WorkedBefore();
    WorkedBefore(const WorkedBefore &) = delete;
    WorkedBefore &operator=(const WorkedBefore &) = delete;

    int CountConfirmed(const QString &column, const QString &value, const QString &mode, const QString &band);
    int CountWorked(const QString &column, const QString &value, const QString &mode, const QString &band,
                    const QString &dxcc);
    int CountWorkedSquare(const QString &column, const QString &value, const QString &mode, const QString &band);
    int CountCallConfirmed(const QString &call, const QString &mode, const QString &band, const QString &qsl);

    // The same questions as the counts above compared with 1: true when at least one row
    // matches. Each stops at the first matching index entry, so its time does not grow with the
    // number of QSOs of a call or an entity.
    bool HasWorked(const QString &column, const QString &value, const QString &mode, const QString &band,
                   const QString &dxcc);
    bool HasConfirmed(const QString &column, const QString &value, const QString &mode, const QString &band);
    bool HasWorkedSquare(const QString &column, const QString &value, const QString &mode, const QString &band);
    bool HasCallConfirmed(const QString &call, const QString &mode, const QString &band, const QString &qsl);
    // HasWorked("CALL", call, mode, band, dxcc) for each of `bands` (at most 16), in one statement.
    std::vector<bool> WorkedOnBands(const QString &call, const QString &mode, const QString &dxcc,
                                    const QStringList &bands);

    // Every question the board asks of one decode, in one statement: the call's questions are
    // skipped at once when the call was never worked in that mode. A question whose value is
    // missing (nullptr) is not asked and answers false.
    struct DecodeQuestion {
        const QString &call, &mode, &band, &dxcc;
        const QString *region = nullptr; // STATE, asked with the entity
        const QString *square = nullptr; // the first four characters of GRIDSQUARE
        const QStringList &bands;        // the band row (at most 16)
    };
    struct DecodeAnswer {
        bool worked = false;          // HasWorked("CALL", call, mode, band, dxcc)
        bool callConfirmed = false;   // HasCallConfirmed(call, mode, band, "Y")
        bool entityConfirmed = false; // HasConfirmed("DXCC", dxcc, mode, band)
        bool regionWorked = false;    // HasWorked("STATE", *region, mode, band, dxcc)
        bool squareWorked = false;    // HasWorkedSquare("GRIDSQUARE", *square, mode, band)
        quint32 bands = 0;            // bit i: HasWorked("CALL", call, mode, bands[i], dxcc)
    };
    DecodeAnswer AskDecode(const DecodeQuestion &question);

    // True when the last Has..., WorkedOnBands or AskDecode question was not answered because the log is
    // busy or damaged: its "none" then means "unknown".
    bool lastUnanswered() const { return m_unanswered; }
    // True when the last question was answered by a log the check found damaged: what it found
    // is there, but its "none" means "unknown" (the rows may be in the damaged pages).
    bool lastDoubtful() const { return m_doubtful; }

    // Every question between beginRead() and endRead() is answered inside one read of the log:
    // the same committed rows for all of them, and the connection and the log's state checked
    // once. A writer is never held up by the read (the log is in WAL mode). endRead() never throws.
    // Inside a read, an answer given before is given again without asking the log, as long as
    // no write has been committed to the log since (by this program or another): each read
    // begins by comparing the log's change counter with the one the answers were given under.
    void beginRead();
    void endRead() noexcept;
    // Decodes come in bursts, read from the network in one turn of the event loop. With kept
    // reads, endRead() leaves the read open and the next beginRead() goes on with it, which
    // spares each decode the locking of a new read; the read ends when the event loop turns
    // (a call posted to it), and sooner when the program has written to the log since it began
    // (LogWriteTurn::finishedWrites) or when it is older than `maxAgeMs`. A write by another
    // program is seen from the next turn. Only a log in WAL mode keeps reads (no writer waits
    // for them there). Needs a running event loop on this thread.
    void setReadsKeptForTurn(bool keep, int maxAgeMs = kKeptReadMs);
    static constexpr int kKeptReadMs = 100;
    // The next read asks the log again, as after a write (what a benchmark of the statements needs).
    void forgetAnswers();

    // The columns a count may be asked about; any other name is refused before a statement is built.
    static bool isCountColumn(const QString &column);

    // Drops the connection and its statements (the next count connects again).
    void disconnect();
    void setPath(const QString &path);

private:
    using Binds = std::vector<std::pair<const char *, QString>>;
    int count(const QString &statement, const Binds &binds);
    int countOrThrow(const QString &statement, const Binds &binds);
    // Runs the statement prepared under `key` (built by `text` the first time) with its values
    // bound by position (nullptr: NULL); the answer is the value of a statement's only column,
    // or, with several columns, bit i is set when the row's column i is not 0. Busy and
    // damaged logs answer nothing. Inside a read, answers are kept while the log is unchanged.
    template <typename Text>
    quint32 ask(int key, Text text, std::span<const QString *const> values);
    quint32 askLog(int key, const QString &statement, std::span<const QString *const> values);
    sqlite3_stmt *prepared(int key, const QString &statement);
    // Throws the engine's failure on `db` after dropping the connection; another program's lock
    // marks the log busy (LogHealth::markBusy).
    [[noreturn]] void fail(sqlite3 *db);
    static int questionKey(int kind, const QString &column);
    static void checkColumn(const QString &column);

    // Connects when not connected (without asking the database registry at every decode).
    void connect();
    // Ends a read left open by endRead() (kept reads); never throws.
    void endKeptRead() noexcept;
    void commitRead() noexcept; // ends the read's transaction, if any, and the answers' validity
    bool resumeKeptRead();

    LogConnection m_connection;
    bool m_connected = false;
    std::map<QString, sqlite3_stmt *> m_statements; // prepared once, reset after each answer
    std::map<int, sqlite3_stmt *> m_questions;      // the existence questions, by kind and column
    bool m_reading = false;   // between beginRead() and endRead()
    bool m_readBusy = false;  // the log was busy when the read began: every answer is "none"
    bool m_readDamaged = false; // the check found the log damaged when the read began
    bool m_doubtful = false;
    bool m_lastFailureBusy = false;
    bool m_inTransaction = false;
    bool m_unanswered = false;
    sqlite3_stmt *m_commit = nullptr; // among m_questions
    static constexpr int kBeginKey = 1, kCommitKey = 2, kVersionKey = 3;
    // The answers given since the log last changed, by question key and values.
    QHash<QString, quint32> m_answers;
    qint64 m_answersVersion = -1; // the connection's data_version they were given under
    bool m_answersValid = false;  // the current read has checked it
    bool m_keepReads = false;
    int m_keptReadMs = kKeptReadMs;
    bool m_walLog = false;        // the connected log is in WAL mode
    bool m_readKept = false;      // a read left open by endRead(), in a transaction
    quint64 m_readWrites = 0;     // LogWriteTurn::finishedWrites() when the read began
    QElapsedTimer m_readAge;
    std::unique_ptr<QObject> m_turn; // receives the end of a kept read, posted to the event loop
    bool m_endPosted = false;
    static constexpr qsizetype kMaxAnswers = 50000;
};
