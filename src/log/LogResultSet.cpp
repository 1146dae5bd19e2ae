/*
 * Presents the rows of a log query as an editable Qt table without holding all their text in
 * memory. open() keeps the ids in the statement's order, reading them in batches through one
 * unfinished statement, while rowAt() fetches row texts in pages into a bounded cache. A change
 * goes from the current edit (m_edit) to the pending sets (m_posted, m_inserted, m_deleted), and
 * writePending() writes those in one transaction. New rows carry negative temporary ids until
 * their insert is committed. The id reading must end before a write, so the write paths call
 * fetchAll() first. open() and close() drop pending changes, whereas refresh() writes them before
 * it reloads.
 */
#include "log/LogResultSet.h"

#include "log/LogDatabase.h"
#include "log/LogHealth.h"
#include "log/TypedLogValue.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>
#include <QSqlRecord>
#include <cstdio>

namespace {
constexpr int kChunk = 32768; // ids read per step of the background reading

// Non-null, so that an emptied field is stored as the empty text, not as NULL.
QVariant textValue(const QString &value) { return value.isNull() ? QVariant(QString(u""_qs)) : QVariant(value); }

// How much of a UTF-8 text fits in `limit` bytes without cutting a character in two.
int cutLength(const char *utf8, int bytes, int limit)
{
    // A limit of 0, which declaredLength gives for names without a length, means no cut.
    if (limit <= 0 || bytes <= limit)
        return bytes;
    // More than `limit` bytes exist here, so utf8[end] can be read. Example: "abcé" has 5 bytes;
    // with limit 4, byte 4 is the second half of "é" (10xxxxxx), so end steps back to 3. Byte 3
    // starts a character, the loop stops, and "abc" remains.
    int end = limit;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return end;
}


[[noreturn]] void fail(const QSqlError &error) { throw KelvoranError(sqlErrorText(error)); }
} // namespace

// The text columns lie end to end in `data` as UTF-8; end[i] is the offset just past column i + 1,
// so a field starts where the one before it ends. Column 0, the id, is not stored there and must
// not be asked for.
QString LogResultSet::Row::field(int column) const
{
    const int i = column - 1;
    const quint32 start = i == 0 ? 0 : end[i - 1];
    return QString::fromUtf8(data.constData() + start, end[i] - start);
}

// Replaces one field in place and shifts the end of it and of every later field by the change in
// byte length. Example: "AB", "C", "DEF" have ends 2, 3, 6; setting column 2 to "XYZ" gives delta
// 2 and ends 2, 5, 8.
void LogResultSet::Row::setField(int column, const QString &value)
{
    const int i = column - 1;
    const quint32 start = i == 0 ? 0 : end[i - 1];
    const QByteArray v = value.toUtf8();
    // Signed arithmetic, because a shorter value makes the difference negative.
    const qint64 delta = v.size() - qint64(end[i] - start);
    data.replace(start, end[i] - start, v);
    for (int j = i; j < kFields; ++j)
        end[j] = quint32(end[j] + delta);
}

namespace {
// The window reads its ids in one pass and a screenful of rows at a time: a small page cache
// does, and a million-QSO log leaves it no room to fill the engine's default 2 MiB.
LogConnection::Options windowOptions()
{
    LogConnection::Options options;
    options.cacheKiB = 512;
    return options;
}
} // namespace

LogResultSet::LogResultSet(const QString &path, QObject *parent)
    : LogResultSet(path, windowOptions(), parent)
{
}

LogResultSet::LogResultSet(const QString &path, LogConnection::Options options, QObject *parent)
    : QAbstractTableModel(parent),
      m_connection(std::make_unique<LogConnection>(QStringLiteral("logwindow"), path, options))
{
}

// The statement must be finalized while its connection still exists; m_connection is destroyed
// after this body. Changes still pending are not written here.
LogResultSet::~LogResultSet() { finishAll(); }

// Forgets the changes without touching the cached rows, which may still show them; open() and
// close() clear the cache as well.
void LogResultSet::discardPending()
{
    m_edit.reset();
    m_posted.clear();
    m_inserted.clear();
    m_deleted.clear();
}

// A non-null m_statementHandle also means that ids may be left to read: canFetchMore() and
// fetchAll() go by it, so it must be reset together with the finalizing.
void LogResultSet::finishReading()
{
    if (m_statementHandle) {
        sqlite3_finalize(m_statementHandle);
        m_statementHandle = nullptr;
    }
}

void LogResultSet::finishAll() { finishReading(); }

namespace {
// The caller owns the returned statement and must finalize it. On failure the message is copied
// first, since later calls on the connection can replace it.
sqlite3_stmt *prepareOrThrow(sqlite3 *db, const QString &statement)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *handle = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &handle, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(handle);
        throw KelvoranError(error);
    }
    return handle;
}
} // namespace

// Reloads the table from a statement, which must deliver a column id. Whatever fails, the model
// reset is ended and the table is left empty before the error goes on. m_statement and m_binds are
// kept even then, so refresh() can try the same query again.
void LogResultSet::open(const QString &statement, const Binds &binds)
{
    beginResetModel();
    finishAll();
    discardPending();
    m_ids.clear();
    m_cache.clear();
    m_open = false;
    m_statement = statement;
    m_binds = binds;
    try {
        m_connection->open();
        sqlite3 *db = nativeLogHandle(m_connection->database());
        // The statement's own columns, in its order: a row is read by its id with the same ones.
        sqlite3_stmt *shape = prepareOrThrow(db, statement);
        QStringList columns;
        m_position.fill(-1);
        // m_position maps a log column to its place in m_rowStatement, not in the given statement:
        // unknown names and repeated columns are passed over. A statement delivering id, an
        // unknown column and then a log column gives positions 0 and 1. Columns it does not
        // deliver stay at -1 and read as empty.
        for (int i = 0; i < sqlite3_column_count(shape); ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(shape, i));
            const int c = LogColumns::indexOf(name);
            if (c >= 0 && m_position[c] < 0) {
                m_position[c] = int(columns.size());
                columns << LogColumns::all()[c];
            }
        }
        sqlite3_finalize(shape);
        if (m_position[0] < 0)
            throw KelvoranError(QStringLiteral("The statement of the log window has no column id"));
        m_rowStatement = QStringLiteral("SELECT %1 FROM adif WHERE id=?1").arg(columns.join(QLatin1Char(',')));

        // The ids in the statement's order (its ORDER BY carries over to the outer select).
        QString inner = statement.trimmed();
        // A statement inside parentheses may not end with a semicolon.
        while (inner.endsWith(QLatin1Char(';')))
            inner.chop(1);
        sqlite3_stmt *handle = prepareOrThrow(db, QStringLiteral("SELECT id FROM (%1)").arg(inner));
        m_statementHandle = handle;
        for (const auto &[name, value] : binds) {
            // Bind names may come with or without the colon. Names the statement does not use are
            // skipped, so one set of binds can serve several statements.
            const QByteArray key = (name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name).toUtf8();
            const int index = sqlite3_bind_parameter_index(handle, key.constData());
            if (index == 0)
                continue;
            const QByteArray text = value.toUtf8();
            // SQLITE_TRANSIENT makes the engine take its own copy; `text` is gone at the end of
            // this round, long before the statement is stepped.
            sqlite3_bind_text(handle, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        m_open = true;
        std::vector<qint64> first;
        // Only the first batch is read here; the rest follows through fetchMore() as the view
        // scrolls, or through fetchAll().
        readIds(first, m_firstBatch);
        m_ids.append(first);
    } catch (...) {
        finishAll();
        m_ids.clear();
        m_cache.clear();
        m_open = false;
        endResetModel();
        throw;
    }
    endResetModel();
}

// Pending changes are written first because open() discards them. If that write throws, the reload
// does not happen and the changes stay pending.
void LogResultSet::refresh()
{
    applyUpdates();
    if (m_statement.isEmpty())
        return;
    const QString statement = m_statement;
    const Binds binds = m_binds;
    open(statement, binds);
}

void LogResultSet::close()
{
    beginResetModel();
    finishAll();
    discardPending();
    m_ids.clear();
    m_cache.clear();
    m_open = false;
    endResetModel();
}

// Appends up to `limit` ids and returns how many were read. At the end of the rows, or on an
// error, the statement is finalized, so no further reading is tried. When it throws, the ids read
// before the error are already in `into`.
int LogResultSet::readIds(std::vector<qint64> &into, int limit)
{
    if (!m_statementHandle)
        return 0;
    int read = 0;
    while (read < limit) {
        const int rc = sqlite3_step(m_statementHandle);
        if (rc != SQLITE_ROW) {
            // Read before finishReading(), which finalizes the statement that leads to the
            // connection.
            const QString error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statementHandle)));
            finishReading();
            if (rc != SQLITE_DONE)
                throw KelvoranError(error);
            break;
        }
        into.push_back(sqlite3_column_int64(m_statementHandle, 0));
        ++read;
    }
    return read;
}

// Runs the prepared row statement for one id and packs the values into a Row. The statement is
// reset before returning or throwing, since a new id can be bound only after a reset.
LogResultSet::Row LogResultSet::readRow(sqlite3_stmt *statement, qint64 id) const
{
    static const std::array<int, kFields + 1> length = [] {
        std::array<int, kFields + 1> l{};
        for (int c = 1; c <= kFields; ++c)
            l[c] = LogColumns::declaredLength(LogColumns::all()[c]);
        return l;
    }();
    Row row;
    row.id = id;
    sqlite3_bind_int64(statement, 1, id);
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        row.data.reserve(96);
        for (int c = 1; c <= kFields; ++c) {
            if (m_position[c] >= 0) {
                // The text is asked for before its size, so that the size counts the UTF-8 bytes.
                // A NULL gives size 0 and becomes an empty field.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, m_position[c]));
                const int bytes = sqlite3_column_bytes(statement, m_position[c]);
                row.data.append(text, cutLength(text, bytes, length[c]));
            }
            // Set for absent columns too: their end equals the previous one, which makes the field
            // empty.
            row.end[c - 1] = quint32(row.data.size());
        }
        row.data.squeeze();
    }
    const QString error = rc == SQLITE_ROW || rc == SQLITE_DONE
        ? QString()
        : QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
    sqlite3_reset(statement);
    if (!error.isEmpty())
        throw KelvoranError(error);
    // A row another program deleted meanwhile shows empty until the next reload.
    return row;
}

// The changes not yet written, over the values read from the file.
void LogResultSet::overlay(Row &row) const
{
    const auto posted = m_posted.constFind(row.id);
    if (posted != m_posted.constEnd())
        for (auto c = posted->cbegin(); c != posted->cend(); ++c)
            row.setField(c.key(), c.value());
    // Laid on last, so the values being typed win over those posted earlier.
    if (m_edit && m_edit->id == row.id)
        for (auto c = m_edit->changes.cbegin(); c != m_edit->changes.cend(); ++c)
            row.setField(c.key(), c.value());
}

void LogResultSet::loadRows(int first, int last) const
{
    // Example: with 4050 rows cached, a page of 64 would make 4114, so the rows with real ids are
    // dropped first. Their unwritten changes come back through overlay() when they are read again.
    // References and pointers from rowAt() and cachedRow() may therefore not be kept across
    // another load.
    constexpr size_t kCacheRows = 4096;
    if (m_cache.size() + size_t(last - first + 1) > kCacheRows) {
        // Rows written or read again from the file lose nothing: new rows stay.
        for (auto it = m_cache.begin(); it != m_cache.end();)
            it = it->first > 0 ? m_cache.erase(it) : std::next(it);
    }
    // The statement lives only while it reads: no statement of this result set stays prepared
    // between events, so its connection can always be closed.
    m_connection->open();
    sqlite3_stmt *statement = prepareOrThrow(nativeLogHandle(m_connection->database()), m_rowStatement);
    try {
        for (int r = first; r <= last; ++r) {
            const qint64 id = m_ids[size_t(r)];
            // New rows have nothing in the file to read, and a row already cached keeps the values
            // it shows.
            if (id <= 0 || m_cache.count(id))
                continue;
            Row row = readRow(statement, id);
            overlay(row);
            m_cache.emplace(id, std::move(row));
        }
    } catch (...) {
        sqlite3_finalize(statement);
        throw;
    }
    sqlite3_finalize(statement);
}

LogResultSet::Row *LogResultSet::cachedRow(int row)
{
    if (row < 0 || row >= int(m_ids.size()))
        return nullptr;
    // Called for its effect: it brings the row into the cache, where the lookup below finds it in
    // a form that can be changed.
    rowAt(row);
    const auto it = m_cache.find(m_ids[size_t(row)]);
    return it == m_cache.end() ? nullptr : &it->second;
}

const LogResultSet::Row &LogResultSet::rowAt(int row) const
{
    static const Row empty;
    if (row < 0 || row >= int(m_ids.size()))
        return empty;
    const qint64 id = m_ids[size_t(row)];
    auto it = m_cache.find(id);
    if (it != m_cache.end())
        return it->second;
    if (id <= 0) {
        Row fresh;
        fresh.id = id;
        return m_cache.emplace(id, fresh).first->second;
    }
    // The rows around it come with it: a view asks for a screenful at a time.
    constexpr int kPage = 64;
    // Pages start at multiples of 64: row 130 loads rows 128 to 191, or up to the last id known.
    const int first = row - row % kPage;
    const int last = std::min(int(m_ids.size()) - 1, first + kPage - 1);
    try {
        loadRows(first, last);
    } catch (const KelvoranError &e) {
        // Asked by the view while it paints: report, and show the row empty.
        std::printf("Message d'erreur = %s\n", qPrintable(englishText(e)));
        std::fflush(stdout);
        Row missing;
        missing.id = id;
        // The empty row is cached, so repainting it does not repeat the failing read each time.
        return m_cache.emplace(id, missing).first->second;
    }
    it = m_cache.find(id);
    if (it == m_cache.end()) {
        Row missing;
        missing.id = id;
        it = m_cache.emplace(id, missing).first;
    }
    return it->second;
}

bool LogResultSet::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_statementHandle != nullptr;
}

// Ids read before an error are still added. With 70,000 ids left, three calls add 32768, 32768 and
// 4464. With exactly 65,536 left, the third finds no row, ends the statement and adds nothing.
void LogResultSet::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_statementHandle)
        return;
    std::vector<qint64> more;
    try {
        readIds(more, kChunk);
    } catch (const KelvoranError &e) {
        // Called by the view while it paints: report and keep the rows read so far.
        std::printf("Message d'erreur = %s\n", qPrintable(englishText(e)));
        std::fflush(stdout);
    }
    if (more.empty())
        return;
    const int first = int(m_ids.size());
    beginInsertRows({}, first, first + int(more.size()) - 1);
    m_ids.append(more);
    endInsertRows();
}

void LogResultSet::fetchAll()
{
    // This ends even after an error: readIds() finalizes the statement when it fails, and
    // fetchMore() does not throw that error on.
    while (m_statementHandle)
        fetchMore();
}

qint64 LogResultSet::idAt(int row) const
{
    return row >= 0 && row < int(m_ids.size()) ? m_ids[size_t(row)] : 0;
}

// Finds only ids already read; an id further down in the result is not found until it is fetched.
int LogResultSet::rowOfId(qint64 id) const
{
    return int(m_ids.indexOf(id));
}

QString LogResultSet::value(int row, int column) const
{
    if (row < 0 || row >= int(m_ids.size()) || column < 0 || column > kFields)
        return {};
    // A temporary id is shown as empty text, since the database has not given the row its number
    // yet.
    if (column == 0)
        return m_ids[size_t(row)] > 0 ? QString::number(m_ids[size_t(row)]) : QString();
    return rowAt(row).field(column);
}

QString LogResultSet::value(int row, const QString &column) const { return value(row, LogColumns::indexOf(column)); }

int LogResultSet::editedRow() const { return m_edit ? rowOfId(m_edit->id) : -1; }

// Changes the cached row and records the change in m_edit; nothing of this row is written until it
// is posted. At most one row is in edit, so a change to another row posts the first, and if that
// write throws, the new value is not taken.
void LogResultSet::setValue(int row, const QString &column, const QString &value)
{
    const int c = LogColumns::indexOf(column);
    if (c <= 0)
        throw KelvoranError(QStringLiteral("Not an editable column of the log: \"%1\"").arg(column));
    if (row < 0 || row >= int(m_ids.size()))
        return;
    if (m_edit && m_edit->id != m_ids[size_t(row)]) {
        // Leaving a row posts its edit, as a data-aware grid does.
        post();
    }
    // Taken after post(), which can give cached rows new ids.
    Row *cached = cachedRow(row);
    if (!cached)
        return;
    Row &target = *cached;
    // Entering the value already shown starts no edit, so leaving the row writes nothing.
    if (target.field(c) == value && !(m_edit && m_edit->changes.contains(c)))
        return;
    // The row is copied before the change below, so that cancel() can put it back.
    if (!m_edit)
        m_edit = Edit{target.id, false, target, {}};
    target.setField(c, value);
    m_edit->changes[c] = value;
    emit dataChanged(index(row, c), index(row, c));
}

void LogResultSet::setTypedValue(int row, const QString &column, const QString &typed)
{
    const QString stored = StoredLogValue(column, typed);
    const int c = LogColumns::indexOf(column);
    // Checked before setValue(), so a value refused here by an exception leaves the row and the
    // edit as they were. The column's title, or its name when it has none, is passed along.
    RequireFitsColumn(column, stored, m_titles.value(c, column));
    setValue(row, column, stored);
}

// Puts the new row at the top, moving the others down by one, and starts its edit. Counting the
// temporary ids down keeps them apart from one another and from the database's ids.
int LogResultSet::appendNewRow()
{
    if (m_edit)
        post();
    Row row;
    row.id = m_nextTemporaryId--;
    beginInsertRows({}, 0, 0);
    m_ids.insert(0, row.id);
    m_cache.emplace(row.id, row);
    endInsertRows();
    m_edit = Edit{row.id, true, row, {}};
    return 0;
}

// Takes back the current edit only. A row that exists just through this edit is removed; another
// gets its earlier values back, including changes posted before but not yet written, which
// `original` already held.
void LogResultSet::cancel()
{
    if (!m_edit)
        return;
    const Edit edit = *m_edit;
    m_edit.reset();
    const int r = rowOfId(edit.id);
    if (r < 0)
        return;
    const bool unwrittenInsert =
        edit.inserted && std::none_of(m_inserted.begin(), m_inserted.end(), [&](const auto &p) { return p.first == edit.id; });
    if (unwrittenInsert) {
        beginRemoveRows({}, r, r);
        m_ids.erase(size_t(r));
        m_cache.erase(edit.id);
        endRemoveRows();
        return;
    }
    m_cache[edit.id] = edit.original;
    emit dataChanged(index(r, 0), index(r, kFields));
}

// Moves the edit into the pending sets without writing. A later value for the same column replaces
// the earlier one, so two unwritten edits of a row become one UPDATE. A new row is kept even
// without values, while an existing row without changes is dropped.
void LogResultSet::postEdit()
{
    if (!m_edit)
        return;
    Edit edit = std::move(*m_edit);
    m_edit.reset();
    if (edit.id < 0) {
        auto it = std::find_if(m_inserted.begin(), m_inserted.end(), [&](const auto &p) { return p.first == edit.id; });
        if (it == m_inserted.end())
            m_inserted.emplace_back(edit.id, edit.changes);
        else
            it->second.insert(edit.changes);
    } else if (!edit.changes.isEmpty()) {
        m_posted[edit.id].insert(edit.changes);
    }
}

// When the write throws, afterPost is not emitted; the edit has by then moved to the pending sets
// and goes out with the next write.
void LogResultSet::post()
{
    if (!m_edit)
        return;
    postEdit();
    applyUpdates();
    emit afterPost();
}

void LogResultSet::deleteRow(int row)
{
    if (row < 0 || row >= int(m_ids.size()))
        return;
    const qint64 id = m_ids[size_t(row)];
    if (m_edit && m_edit->id == id) {
        cancel();
        row = rowOfId(id);
        if (row < 0)
            return; // an unposted new row: cancelling removed it
    } else if (m_edit) {
        post();
        row = rowOfId(id);
    }
    // A new row not yet written is simply forgotten. A row of the file is noted in m_deleted and
    // leaves the file only with a later write; its posted changes no longer matter.
    if (id < 0)
        std::erase_if(m_inserted, [&](const auto &p) { return p.first == id; });
    else if (id > 0) {
        m_deleted.insert(id);
        m_posted.remove(id);
    }
    beginRemoveRows({}, row, row);
    m_ids.erase(size_t(row));
    m_cache.erase(id);
    endRemoveRows();
}

bool LogResultSet::hasPendingChanges() const
{
    return m_edit || !m_posted.isEmpty() || !m_inserted.empty() || !m_deleted.isEmpty();
}

// Every step that can refuse comes before the pending sets are cleared, so a refused write loses
// nothing. The ids still unread are fetched even when there is nothing to write.
void LogResultSet::applyUpdates()
{
    if (m_edit)
        postEdit();
    fetchAll(); // the open read ends before this connection writes
    if (m_posted.isEmpty() && m_inserted.empty() && m_deleted.isEmpty())
        return;
    LogHealth::requireWritable(m_connection->path()); // a damaged log is never written
    m_connection->open();
    writePending();
}

// Writes edits and new rows but leaves deletions pending in m_deleted. Unlike applyUpdates(), it
// leaves the id reading alone when there is nothing to write, and it emits afterPost itself.
void LogResultSet::applyEdits()
{
    if (m_edit)
        postEdit();
    if (m_posted.isEmpty() && m_inserted.empty())
        return;
    fetchAll(); // the open read ends before this connection writes
    LogHealth::requireWritable(m_connection->path());
    m_connection->open();
    writePending(false);
    emit afterPost();
}

// Writes the pending sets in one transaction: all of it is committed or none. The caller must have
// ended the id reading and opened the connection.
void LogResultSet::writePending(bool withDeletions)
{
    QSqlDatabase db = m_connection->database();
    const LogWriteTurn turn; // an import running commits first
    if (!db.transaction())
        fail(db.lastError());
    // Collected here and applied only after the commit, so that after a rollback the rows still
    // carry the temporary ids m_inserted knows them by.
    std::vector<std::pair<qint64, qint64>> newIds; // temporary id -> id given by the database
    try {
        QSqlQuery q(db);
        const QStringList &names = LogColumns::all();
        for (auto it = m_posted.cbegin(); it != m_posted.cend(); ++it) {
            QStringList sets;
            int n = 0;
            // Each row sets its own columns, so each gets its own statement. Two changed columns
            // become :v0 and :v1; the loop that binds goes through the same unchanged map in the
            // same order, so each value meets its column.
            for (auto c = it.value().cbegin(); c != it.value().cend(); ++c)
                sets << names[c.key()] + QStringLiteral("=:v%1").arg(n++);
            if (!q.prepare(QStringLiteral("UPDATE adif SET %1 WHERE id=:id").arg(sets.join(QLatin1Char(',')))))
                fail(q.lastError());
            n = 0;
            for (auto c = it.value().cbegin(); c != it.value().cend(); ++c)
                q.bindValue(QStringLiteral(":v%1").arg(n++), textValue(c.value()));
            q.bindValue(QStringLiteral(":id"), it.key());
            if (!q.exec())
                fail(q.lastError());
        }
        for (const auto &[temporaryId, values] : m_inserted) {
            QStringList columns, params;
            int n = 0;
            for (auto c = values.cbegin(); c != values.cend(); ++c) {
                columns << names[c.key()];
                params << QStringLiteral(":v%1").arg(n++);
            }
            // A new row left blank has no columns to list, and SQL does not accept an empty list.
            const QString sql = columns.isEmpty()
                ? QStringLiteral("INSERT INTO adif DEFAULT VALUES")
                : QStringLiteral("INSERT INTO adif (%1) VALUES (%2)")
                      .arg(columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
            if (!q.prepare(sql))
                fail(q.lastError());
            n = 0;
            for (auto c = values.cbegin(); c != values.cend(); ++c)
                q.bindValue(QStringLiteral(":v%1").arg(n++), textValue(c.value()));
            if (!q.exec())
                fail(q.lastError());
            // Must be read before the next insert replaces it.
            newIds.emplace_back(temporaryId, q.lastInsertId().toLongLong());
        }
        for (const qint64 id : withDeletions ? m_deleted : QSet<qint64>()) {
            if (!q.prepare(QStringLiteral("DELETE FROM adif WHERE id=:id")))
                fail(q.lastError());
            q.bindValue(QStringLiteral(":id"), id);
            if (!q.exec())
                fail(q.lastError());
        }
        q.finish();
        if (!db.commit())
            fail(db.lastError());
    } catch (...) {
        // Nothing of this attempt reaches the file; every change stays pending for the next one.
        db.rollback();
        // The next attempt opens the file afresh: a file made writable again, or put back, is
        // then seen (the engine keeps a read-only opening read-only).
        m_connection->close();
        throw;
    }
    // Reached only after a successful commit.
    m_posted.clear();
    m_inserted.clear();
    if (withDeletions)
        m_deleted.clear();
    // Gives the new rows their real ids in place, without a reload. If temporary id -1 became 501,
    // its place in m_ids, its cache entry and an edit of it all change to 501, and the id cell,
    // empty until now, shows the number. A row no longer in the list is passed over.
    for (const auto &[temporaryId, id] : newIds) {
        const int r = rowOfId(temporaryId);
        if (r >= 0) {
            m_ids.set(size_t(r), id);
            if (auto node = m_cache.extract(temporaryId)) {
                node.key() = id;
                node.mapped().id = id;
                m_cache.insert(std::move(node));
            }
            if (m_edit && m_edit->id == temporaryId)
                m_edit->id = id;
            emit dataChanged(index(r, 0), index(r, 0));
        }
    }
}

// An unknown name is stored as -1, which matches no column of the model.
void LogResultSet::setEditableColumns(const QStringList &columns)
{
    m_editable.clear();
    for (const QString &c : columns)
        m_editable.insert(LogColumns::indexOf(c));
}

void LogResultSet::setCheckColumns(const QStringList &columns)
{
    m_checks.clear();
    for (const QString &c : columns)
        m_checks.insert(LogColumns::indexOf(c));
}

void LogResultSet::setTitle(const QString &column, const QString &title)
{
    const int c = LogColumns::indexOf(column);
    if (c < 0)
        return;
    // The title serves the header and is also handed to the length check in setTypedValue().
    m_titles[c] = title;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

int LogResultSet::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_ids.size()); }

int LogResultSet::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kFields + 1; }

QVariant LogResultSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    // A check column gives no display text, so the view draws just the box. Only "Y" is checked;
    // an empty field or another text shows unchecked, while the edit role still delivers the
    // stored text.
    if (m_checks.contains(c)) {
        if (role == Qt::CheckStateRole)
            return value(index.row(), c) == QLatin1String("Y") ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return value(index.row(), c);
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return value(index.row(), c);
    return {};
}

bool LogResultSet::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() == 0)
        return false;
    const QString column = LogColumns::all()[index.column()];
    try {
        // A box stores "Y" or "N" directly; typed text goes through the conversion and length
        // check of setTypedValue().
        if (role == Qt::CheckStateRole)
            setValue(index.row(), column, value.toInt() == Qt::Checked ? QStringLiteral("Y") : QStringLiteral("N"));
        else if (role == Qt::EditRole)
            setTypedValue(index.row(), column, value.toString());
        else
            return false;
    } catch (const LogValueTooLong &e) {
        emit valueRefused(e.message());
        return false;
    } catch (const KelvoranError &e) {
        // Leaving a row posted an edit that could not be written: it stays pending.
        emit writeFailed(e.message());
    }
    return true;
}

Qt::ItemFlags LogResultSet::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable.contains(index.column()))
        f |= Qt::ItemIsEditable;
    if (m_checks.contains(index.column()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant LogResultSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > kFields)
        return {};
    // A column without a title of its own is headed by its name in the table.
    return m_titles.value(section, LogColumns::all()[section]);
}
