#pragma once

#include "log/LogDatabase.h"
#include "log/RowIds.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3_stmt;

// The log window's result set: the rows of one statement over the table adif (all columns, in
// table order), with cached updates. An edit is made in the row's edit buffer; posting it moves
// it to the pending changes and writes them at once. Deletions stay pending until the changes
// are next applied. Re-opening discards what was not applied. Rows are found by their id.
//
// Text values are delivered cut to their column's declared length in bytes; only the columns
// an edit changed are written back, so a longer value stored by another program is never
// shortened by an unrelated edit.
//
// Only the rows' ids are read in the statement's order: the first ones when the result set
// opens, the rest through fetchMore() (every write or re-opening reads what is left first). A
// row's values are read by its id when it is first shown and kept in a bounded cache, so a log
// of a million QSOs costs eight bytes a row.
class LogResultSet : public QAbstractTableModel {
    Q_OBJECT
public:
    using Binds = std::vector<std::pair<QString, QString>>;

    explicit LogResultSet(const QString &path = logDatabasePath(), QObject *parent = nullptr);
    LogResultSet(const QString &path, LogConnection::Options options, QObject *parent = nullptr);
    ~LogResultSet() override;

    LogConnection &connection() { return *m_connection; }

    // Re-opens on the statement with its values bound as text. Pending changes are discarded.
    // On failure the result set stays closed (no rows) and KelvoranError is thrown.
    void open(const QString &statement, const Binds &binds = {});
    void close();
    // Applies the pending changes, then reads the same statement again.
    void refresh();
    bool isOpen() const { return m_open; }
    QString statement() const { return m_statement; }

    // How many rows the opening reads before it returns.
    void setFirstBatch(int rows) { m_firstBatch = rows; }
    void fetchAll();

    // Rows and values.
    qint64 idAt(int row) const;
    int rowOfId(qint64 id) const; // -1 when not shown
    QString value(int row, const QString &column) const;
    QString value(int row, int column) const;

    // Editing, as a data-aware grid does it.
    void setValue(int row, const QString &column, const QString &value);
    // What the operator typed for a cell: stored in its stored form (StoredLogValue); a value
    // longer than its column declares is refused with LogValueTooLong and nothing changes.
    void setTypedValue(int row, const QString &column, const QString &typed);
    int appendNewRow();            // a new row in the edit buffer, shown first; returns its row
    bool isEditing() const { return m_edit.has_value(); }
    int editedRow() const;
    void post();                   // posts the edited row, then applies all pending changes
    void cancel();                 // drops the edit buffer
    void deleteRow(int row);       // the row leaves the view; its deletion is pending
    void applyUpdates();           // writes every pending change in one transaction
    // Writes the edit being made and the posted ones, as post() does, before the rows are read
    // again; deletions stay pending. Throws KelvoranError when they cannot be written (they then
    // stay pending).
    void applyEdits();
    bool hasPendingChanges() const;
    int pendingDeletions() const { return int(m_deleted.size()); }

    // Grid configuration: which columns the grid edits, and which are Y/N check boxes.
    void setEditableColumns(const QStringList &columns);
    void setCheckColumns(const QStringList &columns);
    void setTitle(const QString &column, const QString &title);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

signals:
    // A posted edit was written (the statistics window refreshes on it).
    void afterPost();
    // An edit made through the view could not be written; the changes stay pending.
    void writeFailed(const QString &message);
    // A value typed through the view was refused (too long for its column); the cell keeps its
    // value. The message is in the interface language.
    void valueRefused(const QString &message);

private:
    static constexpr int kFields = 19; // every column but id
    struct Row {
        qint64 id = 0;
        QByteArray data;                  // UTF-8 values one after another
        std::array<quint32, kFields> end{}; // where each value ends in data
        QString field(int column) const;
        void setField(int column, const QString &value);
    };
    struct Edit {
        qint64 id = 0;
        bool inserted = false;
        Row original;
        QMap<int, QString> changes;
    };

    int readIds(std::vector<qint64> &into, int limit);
    void finishReading();
    void finishAll();
    const Row &rowAt(int row) const;
    Row *cachedRow(int row); // the row of the cache, read first when missing (nullptr: no such row)
    void loadRows(int first, int last) const;
    Row readRow(sqlite3_stmt *statement, qint64 id) const;
    void overlay(Row &row) const;
    void discardPending();
    void postEdit();
    void writePending(bool withDeletions = true);

    std::unique_ptr<LogConnection> m_connection;
    sqlite3_stmt *m_statementHandle = nullptr; // the ids of the open read, stepped directly for speed
    std::array<int, kFields + 1> m_position{};  // where each table column sits in the row's statement
    QString m_rowStatement; // one row by its id, with the statement's columns
    QString m_statement;
    Binds m_binds;
    bool m_open = false;
    int m_firstBatch = 200;
    RowIds m_ids; // the rows in view order; new rows by temporary id
    mutable std::unordered_map<qint64, Row> m_cache; // values of the rows shown lately, by id
    std::optional<Edit> m_edit;
    QMap<qint64, QMap<int, QString>> m_posted; // id -> changed columns, not yet written
    std::vector<std::pair<qint64, QMap<int, QString>>> m_inserted; // new rows by temporary id
    QSet<qint64> m_deleted;
    qint64 m_nextTemporaryId = -1;
    QSet<int> m_editable;
    QSet<int> m_checks;
    QMap<int, QString> m_titles;
};
