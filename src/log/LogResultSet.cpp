#include "log/LogResultSet.h"

#include "log/LogHealth.h"
#include "settings/KelvoranError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>
#include <QSqlRecord>
#include <cstdio>

namespace {
constexpr int kChunk = 4096;

// Non-null, so that an emptied field is stored as the empty text, not as NULL.
QVariant textValue(const QString &value) { return value.isNull() ? QVariant(QString(u""_qs)) : QVariant(value); }

// How much of a UTF-8 text fits in `limit` bytes without cutting a character in two.
int cutLength(const char *utf8, int bytes, int limit)
{
    if (limit <= 0 || bytes <= limit)
        return bytes;
    int end = limit;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return end;
}


[[noreturn]] void fail(const QSqlError &error) { throw KelvoranError(sqlErrorText(error)); }
} // namespace

QString LogResultSet::Row::field(int column) const
{
    const int i = column - 1;
    const quint32 start = i == 0 ? 0 : end[i - 1];
    return QString::fromUtf8(data.constData() + start, end[i] - start);
}

void LogResultSet::Row::setField(int column, const QString &value)
{
    const int i = column - 1;
    const quint32 start = i == 0 ? 0 : end[i - 1];
    const QByteArray v = value.toUtf8();
    const qint64 delta = v.size() - qint64(end[i] - start);
    data.replace(start, end[i] - start, v);
    for (int j = i; j < kFields; ++j)
        end[j] = quint32(end[j] + delta);
}

LogResultSet::LogResultSet(const QString &path, QObject *parent)
    : LogResultSet(path, LogConnection::Options{}, parent)
{
}

LogResultSet::LogResultSet(const QString &path, LogConnection::Options options, QObject *parent)
    : QAbstractTableModel(parent),
      m_connection(std::make_unique<LogConnection>(QStringLiteral("logwindow"), path, options))
{
}

LogResultSet::~LogResultSet() { finishReading(); }

void LogResultSet::discardPending()
{
    m_edit.reset();
    m_posted.clear();
    m_inserted.clear();
    m_deleted.clear();
}

void LogResultSet::finishReading()
{
    if (m_statementHandle) {
        sqlite3_finalize(m_statementHandle);
        m_statementHandle = nullptr;
    }
}

void LogResultSet::open(const QString &statement, const Binds &binds)
{
    beginResetModel();
    finishReading();
    discardPending();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_open = false;
    m_statement = statement;
    m_binds = binds;
    try {
        m_connection->open();
        sqlite3 *db = nativeLogHandle(m_connection->database());
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt *handle = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &handle, nullptr) != SQLITE_OK) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(handle);
            throw KelvoranError(error);
        }
        m_statementHandle = handle;
        for (const auto &[name, value] : binds) {
            const QByteArray key = (name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name).toUtf8();
            const int index = sqlite3_bind_parameter_index(handle, key.constData());
            if (index == 0)
                continue;
            const QByteArray text = value.toUtf8();
            sqlite3_bind_text(handle, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        // Where each column of the table sits in this statement's rows.
        m_position.fill(-1);
        for (int i = 0; i < sqlite3_column_count(handle); ++i) {
            const int c = LogColumns::indexOf(QString::fromUtf8(sqlite3_column_name(handle, i)));
            if (c >= 0 && m_position[c] < 0)
                m_position[c] = i;
        }
        m_open = true;
        readRows(m_rows, m_firstBatch);
    } catch (...) {
        finishReading();
        m_rows.clear();
        m_open = false;
        endResetModel();
        throw;
    }
    endResetModel();
}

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
    finishReading();
    discardPending();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_open = false;
    endResetModel();
}

int LogResultSet::readRows(std::vector<Row> &into, int limit)
{
    if (!m_statementHandle)
        return 0;
    static const std::array<int, kFields + 1> length = [] {
        std::array<int, kFields + 1> l{};
        for (int c = 1; c <= kFields; ++c)
            l[c] = LogColumns::declaredLength(LogColumns::all()[c]);
        return l;
    }();
    int read = 0;
    while (read < limit) {
        const int rc = sqlite3_step(m_statementHandle);
        if (rc != SQLITE_ROW) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statementHandle)));
            finishReading();
            if (rc != SQLITE_DONE)
                throw KelvoranError(error);
            break;
        }
        Row row;
        row.id = m_position[0] < 0 ? 0 : sqlite3_column_int64(m_statementHandle, m_position[0]);
        row.data.reserve(96);
        for (int c = 1; c <= kFields; ++c) {
            if (m_position[c] >= 0) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statementHandle, m_position[c]));
                const int bytes = sqlite3_column_bytes(m_statementHandle, m_position[c]);
                row.data.append(text, cutLength(text, bytes, length[c]));
            }
            row.end[c - 1] = quint32(row.data.size());
        }
        row.data.squeeze();
        into.push_back(std::move(row));
        ++read;
    }
    return read;
}

bool LogResultSet::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_statementHandle != nullptr;
}

void LogResultSet::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_statementHandle)
        return;
    std::vector<Row> more;
    try {
        readRows(more, kChunk);
    } catch (const KelvoranError &e) {
        // Called by the view while it paints: report and keep the rows read so far.
        std::printf("Message d'erreur = %s\n", qPrintable(e.message()));
        std::fflush(stdout);
    }
    if (more.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(more.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    endInsertRows();
}

void LogResultSet::fetchAll()
{
    while (m_statementHandle)
        fetchMore();
}

qint64 LogResultSet::idAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[row].id : 0;
}

int LogResultSet::rowOfId(qint64 id) const
{
    for (int r = 0; r < int(m_rows.size()); ++r)
        if (m_rows[r].id == id)
            return r;
    return -1;
}

QString LogResultSet::value(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column > kFields)
        return {};
    if (column == 0)
        return m_rows[row].id > 0 ? QString::number(m_rows[row].id) : QString();
    return m_rows[row].field(column);
}

QString LogResultSet::value(int row, const QString &column) const { return value(row, LogColumns::indexOf(column)); }

int LogResultSet::editedRow() const { return m_edit ? rowOfId(m_edit->id) : -1; }

void LogResultSet::setValue(int row, const QString &column, const QString &value)
{
    const int c = LogColumns::indexOf(column);
    if (c <= 0)
        throw KelvoranError(QStringLiteral("Not an editable column of the log: \"%1\"").arg(column));
    if (row < 0 || row >= int(m_rows.size()))
        return;
    if (m_edit && m_edit->id != m_rows[row].id) {
        // Leaving a row posts its edit, as a data-aware grid does.
        post();
    }
    Row &target = m_rows[row];
    if (target.field(c) == value && !(m_edit && m_edit->changes.contains(c)))
        return;
    if (!m_edit)
        m_edit = Edit{target.id, false, target, {}};
    target.setField(c, value);
    m_edit->changes[c] = value;
    emit dataChanged(index(row, c), index(row, c));
}

int LogResultSet::appendNewRow()
{
    if (m_edit)
        post();
    Row row;
    row.id = m_nextTemporaryId--;
    beginInsertRows({}, 0, 0);
    m_rows.insert(m_rows.begin(), row);
    endInsertRows();
    m_edit = Edit{row.id, true, row, {}};
    return 0;
}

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
        m_rows.erase(m_rows.begin() + r);
        endRemoveRows();
        return;
    }
    m_rows[r] = edit.original;
    emit dataChanged(index(r, 0), index(r, kFields));
}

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
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const qint64 id = m_rows[row].id;
    if (m_edit && m_edit->id == id) {
        cancel();
        row = rowOfId(id);
        if (row < 0)
            return; // an unposted new row: cancelling removed it
    } else if (m_edit) {
        post();
        row = rowOfId(id);
    }
    if (id < 0)
        std::erase_if(m_inserted, [&](const auto &p) { return p.first == id; });
    else if (id > 0) {
        m_deleted.insert(id);
        m_posted.remove(id);
    }
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

bool LogResultSet::hasPendingChanges() const
{
    return m_edit || !m_posted.isEmpty() || !m_inserted.empty() || !m_deleted.isEmpty();
}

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

void LogResultSet::writePending()
{
    QSqlDatabase db = m_connection->database();
    if (!db.transaction())
        fail(db.lastError());
    std::vector<std::pair<qint64, qint64>> newIds; // temporary id -> id given by the database
    try {
        QSqlQuery q(db);
        const QStringList &names = LogColumns::all();
        for (auto it = m_posted.cbegin(); it != m_posted.cend(); ++it) {
            QStringList sets;
            int n = 0;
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
            newIds.emplace_back(temporaryId, q.lastInsertId().toLongLong());
        }
        for (const qint64 id : std::as_const(m_deleted)) {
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
    m_posted.clear();
    m_inserted.clear();
    m_deleted.clear();
    for (const auto &[temporaryId, id] : newIds) {
        const int r = rowOfId(temporaryId);
        if (r >= 0) {
            m_rows[r].id = id;
            if (m_edit && m_edit->id == temporaryId)
                m_edit->id = id;
            emit dataChanged(index(r, 0), index(r, 0));
        }
    }
}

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
    m_titles[c] = title;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

int LogResultSet::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int LogResultSet::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kFields + 1; }

QVariant LogResultSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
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
    QString text;
    if (role == Qt::CheckStateRole)
        text = value.toInt() == Qt::Checked ? QStringLiteral("Y") : QStringLiteral("N");
    else if (role == Qt::EditRole)
        text = value.toString();
    else
        return false;
    try {
        setValue(index.row(), LogColumns::all()[index.column()], text);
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
    return m_titles.value(section, LogColumns::all()[section]);
}
