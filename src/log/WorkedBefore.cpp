#include "log/WorkedBefore.h"

#include "log/LogHealth.h"
#include "settings/KelvoranError.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <array>
#include <span>

namespace {
LogConnection::Options readOnly()
{
    LogConnection::Options options;
    options.readOnly = true;
    // The questions of random decodes land on pages all over the indexes of a large log: read
    // through a map, a page the system holds costs no copy and no call into the system.
    options.mapBytes = qint64(1) << 30;
    // The board asks on the GUI thread: a log held locked by another program is found out in
    // a moment, marked busy and left alone until a check finds it free (in WAL mode the
    // program's own writers never make it wait).
    options.busyTimeoutMs = 500;
    return options;
}

bool isBusyCode(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }
} // namespace

WorkedBefore::WorkedBefore(const QString &path) : m_connection(QStringLiteral("alert"), path, readOnly()) {}

bool WorkedBefore::isCountColumn(const QString &column) { return LogColumns::isTextColumn(column); }

void WorkedBefore::checkColumn(const QString &column)
{
    if (!isCountColumn(column))
        throw KelvoranError(QStringLiteral("Not a column of the log: \"%1\"").arg(column));
}

WorkedBefore::~WorkedBefore()
{
    m_turn.reset(); // drops a posted end of a kept read
    disconnect();
}

void WorkedBefore::disconnect()
{
    m_inTransaction = false; // closing the connection ends its read
    m_readKept = false;
    m_commit = nullptr;
    // The change counter is the connection's own: a new connection starts without answers.
    forgetAnswers();
    for (auto &[text, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    for (auto &[key, statement] : m_questions)
        sqlite3_finalize(statement);
    m_questions.clear();
    m_connection.close();
    m_connected = false;
}

void WorkedBefore::connect()
{
    if (m_connected)
        return;
    m_connection.open();
    m_connected = true;
    // Only a log in WAL mode lets writers commit while a read is open: a read is kept only there.
    m_walLog = false;
    sqlite3_stmt *mode = nullptr;
    if (sqlite3_prepare_v2(nativeLogHandle(m_connection.database()), "PRAGMA journal_mode", -1, &mode, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW)
        m_walLog = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
}

void WorkedBefore::setPath(const QString &path)
{
    if (path == m_connection.path())
        return;
    disconnect();
    m_connection.setPath(path);
}

int WorkedBefore::count(const QString &statement, const Binds &binds)
{
    // Another program holds the log locked: waiting for it at every decode would freeze the
    // board, so nothing is counted until the next check finds the log free.
    if (LogHealth::isBusy(m_connection.path()))
        return 0;
    try {
        return countOrThrow(statement, binds);
    } catch (const KelvoranError &) {
        // The operator has been told the log is damaged: the board keeps showing decodes, with
        // what the file can no longer answer counted as nothing.
        if (LogHealth::isDamaged(m_connection.path()))
            return 0;
        throw;
    }
}

int WorkedBefore::countOrThrow(const QString &statement, const Binds &binds)
{
    if (!m_reading)
        endKeptRead(); // a question on its own sees every committed row
    m_connection.open();
    sqlite3 *db = nativeLogHandle(m_connection.database());
    auto failure = [&]() -> KelvoranError {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        disconnect(); // a later count starts afresh (the file or the table may have appeared)
        return KelvoranError(error);
    };
    auto it = m_statements.find(statement);
    if (it == m_statements.end()) {
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(prepared);
            throw failure();
        }
        it = m_statements.emplace(statement, prepared).first;
    }
    sqlite3_stmt *query = it->second;
    QByteArray values[4];
    int n = 0;
    for (const auto &[name, value] : binds) {
        values[n] = value.toUtf8();
        const int index = sqlite3_bind_parameter_index(query, (QByteArray(":") + name).constData());
        sqlite3_bind_text(query, index, values[n].constData(), int(values[n].size()), SQLITE_STATIC);
        ++n;
    }
    const int rc = sqlite3_step(query);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(query);
        throw failure();
    }
    const int result = sqlite3_column_int(query, 0);
    // Resetting the statement ends its read, so the next answer sees newer commits.
    sqlite3_reset(query);
    sqlite3_clear_bindings(query);
    return result;
}

int WorkedBefore::CountConfirmed(const QString &column, const QString &value, const QString &mode,
                                 const QString &band)
{
    checkColumn(column);
    return count(QStringLiteral("SELECT COUNT(%1) FROM adif WHERE %1=:donnee AND MODE=:mode AND BAND=:Bande "
                                "AND QSL_RCVD=:qslr")
                     .arg(column),
                 {{"donnee", value}, {"mode", mode}, {"Bande", band}, {"qslr", QStringLiteral("Y")}});
}

int WorkedBefore::CountWorked(const QString &column, const QString &value, const QString &mode,
                              const QString &band, const QString &dxcc)
{
    checkColumn(column);
    return count(QStringLiteral("SELECT COUNT(%1) FROM adif WHERE %1=:donnee AND MODE=:mode AND BAND=:Bande "
                                "AND DXCC=:dxcc")
                     .arg(column),
                 {{"donnee", value}, {"mode", mode}, {"Bande", band}, {"dxcc", dxcc}});
}

int WorkedBefore::CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                                    const QString &band)
{
    checkColumn(column);
    return count(QStringLiteral("SELECT COUNT(SUBSTR(%1,1,4)) FROM adif WHERE SUBSTR(%1,1,4)=:donnee "
                                "AND MODE=:mode AND BAND=:Bande")
                     .arg(column),
                 {{"donnee", value}, {"mode", mode}, {"Bande", band}});
}

int WorkedBefore::CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                                     const QString &qsl)
{
    return count(QStringLiteral("SELECT COUNT(CALL) FROM adif WHERE CALL=:donnee AND MODE=:mode AND BAND=:Bande "
                                "AND QSL_RCVD=:qslr"),
                 {{"donnee", call}, {"mode", mode}, {"Bande", band}, {"qslr", qsl}});
}

void WorkedBefore::setReadsKeptForTurn(bool keep, int maxAgeMs)
{
    m_keepReads = keep;
    m_keptReadMs = maxAgeMs;
    if (!keep)
        endKeptRead();
}

bool WorkedBefore::resumeKeptRead()
{
    if (!m_readKept)
        return false;
    if (m_readWrites == LogWriteTurn::finishedWrites() && !m_readAge.hasExpired(m_keptReadMs)) {
        m_readKept = false;
        m_reading = true; // with its answers, still those of the same rows
        return true;
    }
    endKeptRead();
    return false;
}

void WorkedBefore::endKeptRead() noexcept
{
    if (!m_readKept)
        return;
    m_readKept = false;
    commitRead();
}

void WorkedBefore::commitRead() noexcept
{
    if (m_inTransaction && m_commit) {
        sqlite3_step(m_commit);
        sqlite3_reset(m_commit);
    }
    m_inTransaction = false;
    m_answersValid = false;
}

void WorkedBefore::beginRead()
{
    if (m_reading)
        endRead();
    const LogCheck::Outcome health = LogHealth::outcome(m_connection.path());
    m_readDamaged = health == LogCheck::Outcome::Damaged;
    if (resumeKeptRead())
        return;
    m_reading = true;
    m_readBusy = health == LogCheck::Outcome::Busy;
    if (m_readBusy)
        return;
    try {
        connect();
        // A failed BEGIN leaves each question to its own read, as outside beginRead().
        sqlite3_stmt *begin = prepared(kBeginKey, QStringLiteral("BEGIN"));
        m_inTransaction = sqlite3_step(begin) == SQLITE_DONE;
        sqlite3_reset(begin);
        if (m_inTransaction) {
            m_readWrites = LogWriteTurn::finishedWrites(); // before the read starts: a later write ends it
            m_readAge.start();
            m_commit = prepared(kCommitKey, QStringLiteral("COMMIT"));
            // The counter moves with every commit of another connection (this one only reads),
            // and reading it starts the read, so it and the answers asked below see the same rows.
            sqlite3_stmt *version = prepared(kVersionKey, QStringLiteral("PRAGMA data_version"));
            if (sqlite3_step(version) == SQLITE_ROW) {
                const qint64 now = sqlite3_column_int64(version, 0);
                if (now != m_answersVersion) {
                    m_answers.clear();
                    m_answersVersion = now;
                }
                m_answersValid = true;
            }
            sqlite3_reset(version);
        }
    } catch (const KelvoranError &) {
        // The first question meets the same failure and reports it.
        m_inTransaction = false;
    }
}

void WorkedBefore::forgetAnswers()
{
    m_answers.clear();
    m_answersVersion = -1;
    m_answersValid = false;
}

void WorkedBefore::endRead() noexcept
{
    const bool keep = m_keepReads && m_walLog && m_reading && m_inTransaction && m_commit && !m_readBusy &&
                      QCoreApplication::instance();
    m_reading = false;
    m_readBusy = false;
    m_readDamaged = false;
    if (keep) {
        try {
            if (!m_endPosted) {
                if (!m_turn)
                    m_turn = std::make_unique<QObject>();
                QMetaObject::invokeMethod(
                    m_turn.get(),
                    [this] {
                        m_endPosted = false;
                        endKeptRead();
                    },
                    Qt::QueuedConnection);
                m_endPosted = true;
            }
            // A question asked outside a read ends it first (and its answers with it).
            m_readKept = true;
            return;
        } catch (...) {
            // Without the posted end the read is not kept.
        }
    }
    commitRead();
}

int WorkedBefore::questionKey(int kind, const QString &column)
{
    const int c = LogColumns::indexOf(column);
    if (c <= 0)
        throw KelvoranError(QStringLiteral("Not a column of the log: \"%1\"").arg(column));
    return kind * 32 + c;
}

sqlite3_stmt *WorkedBefore::prepared(int key, const QString &statement)
{
    auto it = m_questions.find(key);
    if (it != m_questions.end())
        return it->second;
    sqlite3 *db = nativeLogHandle(m_connection.database());
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *handle = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &handle, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(handle);
        fail(db);
    }
    return m_questions.emplace(key, handle).first->second;
}

void WorkedBefore::fail(sqlite3 *db)
{
    const QString error = QString::fromUtf8(sqlite3_errmsg(db));
    // Another program's lock: the next questions answer "unknown" at once instead of waiting again.
    m_lastFailureBusy = isBusyCode(sqlite3_extended_errcode(db));
    if (m_lastFailureBusy)
        LogHealth::markBusy(m_connection.path(), error);
    disconnect(); // a later question starts afresh
    throw KelvoranError(error);
}

template <typename Text>
quint32 WorkedBefore::ask(int key, Text text, std::span<const QString *const> values)
{
    // Busy and damaged logs answer "none", as the counts do, and the question is marked unanswered.
    m_unanswered = true;
    m_doubtful = false;
    if (!m_reading)
        endKeptRead(); // a question on its own sees every committed row
    bool busy = m_readBusy, damaged = m_readDamaged;
    if (!m_reading) {
        const LogCheck::Outcome health = LogHealth::outcome(m_connection.path());
        busy = health == LogCheck::Outcome::Busy;
        damaged = health == LogCheck::Outcome::Damaged;
    }
    if (busy)
        return 0;
    // What a damaged file finds is there; what it does not find may be in its damaged pages.
    m_doubtful = damaged;
    QString answerKey;
    if (m_answersValid) {
        qsizetype length = 4;
        for (const QString *value : values)
            length += (value ? value->size() : 0) + 1;
        answerKey.reserve(length);
        answerKey.append(QChar(key));
        for (const QString *value : values) {
            if (!value) {
                answerKey.append(QChar(0x1e)); // NULL, unlike any text
                continue;
            }
            answerKey.append(QChar(0x1f));
            answerKey.append(*value);
        }
        const auto known = m_answers.constFind(answerKey);
        if (known != m_answers.constEnd()) {
            m_unanswered = false;
            return *known;
        }
    }
    const auto it = m_questions.find(key);
    const quint32 answer = askLog(key, it == m_questions.end() ? text() : QString(), values);
    // Kept only while the read that checked the log's change counter lasts (askLog may have
    // dropped the connection and the answers with it); an unknown answer is never kept.
    if (m_answersValid && !m_unanswered) {
        if (m_answers.size() >= kMaxAnswers)
            m_answers.clear();
        m_answers.insert(answerKey, answer);
    }
    return answer;
}

quint32 WorkedBefore::askLog(int key, const QString &statement, std::span<const QString *const> values)
{
    m_lastFailureBusy = false;
    try {
        if (!m_inTransaction)
            connect();
        sqlite3_stmt *query = prepared(key, statement);
        // Short ASCII values (calls, modes, bands, entities) are bound from one buffer on the
        // stack; the others as UTF-8 copies of their own.
        std::array<QByteArray, 24> utf8;
        std::array<char, 24 * 16> ascii;
        int n = 0;
        for (const QString *value : values) {
            ++n;
            if (!value) {
                sqlite3_bind_null(query, n);
                continue;
            }
            char *out = ascii.data() + (n - 1) * 16;
            const qsizetype size = value->size();
            bool plain = size <= 16;
            for (qsizetype i = 0; plain && i < size; ++i) {
                const char16_t c = value->at(i).unicode();
                plain = c < 0x80;
                out[i] = char(c);
            }
            if (plain) {
                sqlite3_bind_text(query, n, out, int(size), SQLITE_STATIC);
            } else {
                utf8[n - 1] = value->toUtf8();
                sqlite3_bind_text(query, n, utf8[n - 1].constData(), int(utf8[n - 1].size()), SQLITE_STATIC);
            }
        }
        const int rc = sqlite3_step(query);
        if (rc != SQLITE_ROW) {
            sqlite3 *db = sqlite3_db_handle(query);
            sqlite3_reset(query);
            fail(db);
        }
        quint32 answer = 0;
        const int columns = std::min(sqlite3_column_count(query), 32);
        if (columns == 1)
            answer = quint32(sqlite3_column_int64(query, 0));
        else
            for (int i = 0; i < columns; ++i)
                if (sqlite3_column_int(query, i) != 0)
                    answer |= quint32(1) << i;
        sqlite3_reset(query);
        sqlite3_clear_bindings(query);
        m_unanswered = false;
        return answer;
    } catch (const KelvoranError &) {
        if (m_lastFailureBusy)
            m_readBusy = m_reading; // the rest of the read asks nothing
        if (LogHealth::isDamaged(m_connection.path()))
            return 0;
        throw;
    }
}

bool WorkedBefore::HasWorked(const QString &column, const QString &value, const QString &mode, const QString &band,
                             const QString &dxcc)
{
    return ask(questionKey(1, column),
               [&] {
                   return QStringLiteral(
                              "SELECT EXISTS(SELECT 1 FROM adif WHERE %1=?1 AND MODE=?2 AND BAND=?3 AND DXCC=?4)")
                       .arg(column);
               },
               std::array<const QString *, 4>{&value, &mode, &band, &dxcc}) != 0;
}

bool WorkedBefore::HasConfirmed(const QString &column, const QString &value, const QString &mode, const QString &band)
{
    static const QString yes = QStringLiteral("Y");
    return ask(questionKey(2, column),
               [&] {
                   return QStringLiteral(
                              "SELECT EXISTS(SELECT 1 FROM adif WHERE %1=?1 AND MODE=?2 AND BAND=?3 AND QSL_RCVD=?4)")
                       .arg(column);
               },
               std::array<const QString *, 4>{&value, &mode, &band, &yes}) != 0;
}

bool WorkedBefore::HasWorkedSquare(const QString &column, const QString &value, const QString &mode,
                                   const QString &band)
{
    return ask(questionKey(3, column),
               [&] {
                   return QStringLiteral(
                              "SELECT EXISTS(SELECT 1 FROM adif WHERE SUBSTR(%1,1,4)=?1 AND MODE=?2 AND BAND=?3)")
                       .arg(column);
               },
               std::array<const QString *, 3>{&value, &mode, &band}) != 0;
}

bool WorkedBefore::HasCallConfirmed(const QString &call, const QString &mode, const QString &band,
                                    const QString &qsl)
{
    static const int key = questionKey(4, QStringLiteral("CALL"));
    return ask(key,
               [] {
                   return QStringLiteral(
                       "SELECT EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2 AND BAND=?3 AND QSL_RCVD=?4)");
               },
               std::array<const QString *, 4>{&call, &mode, &band, &qsl}) != 0;
}

std::vector<bool> WorkedBefore::WorkedOnBands(const QString &call, const QString &mode, const QString &dxcc,
                                              const QStringList &bands)
{
    const int n = int(bands.size());
    if (n > 16)
        throw KelvoranError(QStringLiteral("Too many bands in one question: %1").arg(n));
    std::vector<bool> worked(size_t(n), false);
    if (n == 0)
        return worked;
    std::vector<const QString *> values{&call, &mode, &dxcc};
    for (const QString &band : bands)
        values.push_back(&band);
    auto text = [n] {
        QStringList columns;
        for (int i = 0; i < n; ++i)
            columns << QStringLiteral("EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2 AND BAND=?%1 AND DXCC=?3)")
                           .arg(i + 4);
        return QStringLiteral("SELECT ") + columns.join(QLatin1Char(','));
    };
    const quint32 answer = ask(1000 + n, text, std::span<const QString *const>(values));
    for (int i = 0; i < n; ++i)
        worked[size_t(i)] = (answer >> i) & 1;
    return worked;
}

WorkedBefore::DecodeAnswer WorkedBefore::AskDecode(const DecodeQuestion &question)
{
    const int n = int(question.bands.size());
    if (n > 16)
        throw KelvoranError(QStringLiteral("Too many bands in one question: %1").arg(n));
    // ?1 call, ?2 mode, ?3 band, ?4 entity, ?5 region, ?6 square, ?7 the band again when the
    // band row does not hold it, ?8... the band row. One integer: bit 0 the call confirmed,
    // bit 1 the call worked on ?7, bits 2... the band row, then the entity, region and square.
    constexpr int kEntityBit = 18, kRegionBit = 19, kSquareBit = 20;
    const qsizetype inRow = question.bands.indexOf(question.band);
    std::array<const QString *, 7 + 16> values{&question.call,  &question.mode,   &question.band,
                                               &question.dxcc,  question.region,  question.square,
                                               inRow < 0 ? &question.band : nullptr};
    for (int i = 0; i < n; ++i)
        values[size_t(7 + i)] = &question.bands[i];
    auto text = [n] {
        QString call = QStringLiteral(
            "EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2 AND BAND=?3 AND QSL_RCVD='Y')"
            "+2*EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2 AND BAND=?7 AND DXCC=?4)");
        for (int i = 0; i < n; ++i)
            call += QStringLiteral("+%1*EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2 AND BAND=?%2 AND DXCC=?4)")
                        .arg(4 << i)
                        .arg(8 + i);
        return QStringLiteral("SELECT (CASE WHEN EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2) THEN %1 ELSE 0 END)"
                              "+%2*EXISTS(SELECT 1 FROM adif WHERE DXCC=?4 AND MODE=?2 AND BAND=?3 AND QSL_RCVD='Y')"
                              "+%3*EXISTS(SELECT 1 FROM adif WHERE STATE=?5 AND MODE=?2 AND BAND=?3 AND DXCC=?4)"
                              "+%4*EXISTS(SELECT 1 FROM adif WHERE SUBSTR(GRIDSQUARE,1,4)=?6 AND MODE=?2 AND BAND=?3)")
            .arg(call)
            .arg(1 << kEntityBit)
            .arg(1 << kRegionBit)
            .arg(1 << kSquareBit);
    };
    const quint32 bits = ask(2000 + n, text, std::span<const QString *const>(values.data(), size_t(7 + n)));
    DecodeAnswer answer;
    answer.callConfirmed = bits & 1;
    answer.bands = (bits >> 2) & ((quint32(1) << n) - 1);
    answer.worked = inRow < 0 ? (bits >> 1) & 1 : (answer.bands >> inRow) & 1;
    answer.entityConfirmed = (bits >> kEntityBit) & 1;
    answer.regionWorked = (bits >> kRegionBit) & 1;
    answer.squareWorked = (bits >> kSquareBit) & 1;
    return answer;
}
