/*
 * Answers questions about a call from the entity table, the callsign database and a second
 * database of learned states. Both databases are opened on first use, each on its own named
 * connection with one prepared query that is kept until the file's stamp changes. The callsign
 * database is required and its failures throw; the learned states are optional, and without them
 * callsignRow() returns the first database's state.
 */
#include "refdata/ProgramReference.h"

#include "refdata/CallsignDb.h"
#include "refdata/EntityTable.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

// A null table selects the program's shared one, an empty path the default database. Qt keeps
// connections in a registry by name, so the UUID keeps two objects from sharing one.
ProgramReference::ProgramReference(EntityTable *table, const QString &callsignDbPath)
    : m_table(table ? table : &EntityTable::program()),
      m_dbPath(callsignDbPath.isEmpty() ? CallsignDb::path() : callsignDbPath),
      m_connection(QStringLiteral("kelvoran-reference-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_learnedPath = CallsignFacts::learnedStatesPath(callsignDbPath);
    m_learnedConnection = m_connection + QStringLiteral("-learned");
}

ProgramReference::~ProgramReference()
{
    // Both queries must be gone before their connections are removed, as Qt requires that nothing
    // still uses a connection at that point.
    closeDatabase();
    closeLearned();
    QSqlDatabase::removeDatabase(m_connection);
    if (QSqlDatabase::contains(m_learnedConnection))
        QSqlDatabase::removeDatabase(m_learnedConnection);
}

QStringList ProgramReference::entityFields(const QString &call)
{
    const QString record = m_table->lookup(call);
    if (record.isEmpty())
        return {};
    return SplitRecord(record);
}

void ProgramReference::closeDatabase()
{
    // The query goes before its connection is closed. An empty m_query also tells openDatabase()
    // to open again.
    m_query.reset();
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::database(m_connection, false).close();
}

void ProgramReference::openDatabase()
{
    if (m_query && !m_check.due())
        return;
    const FileStamp stamp = FileStamp::of(m_dbPath);
    if (m_query && stamp == m_stamp)
        return;
    closeDatabase();
    if (!stamp.exists)
        throw operatorError(QStringLiteral("CallsignDbMissing"), QStringLiteral("Callsign database not found: \"%1\""), {m_dbPath});
    // A connection stays registered after closing, so it is taken up again under its name; false
    // keeps Qt from opening it before the options are set.
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // Read-only through a URI, so a file that vanished in between is never created empty.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    // Full encoding turns a "?" or "#" in the path into an escape, so neither can end the file
    // name within the URI.
    db.setDatabaseName(QUrl::fromLocalFile(m_dbPath).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"));
    if (!db.open())
        throw operatorError(QStringLiteral("CallsignDb"), QStringLiteral("Callsign database: %1"), {db.lastError().text()});
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(QStringLiteral("SELECT * FROM data WHERE call = :call"))) {
        // The text is copied first, since the query that holds it is destroyed before the
        // connection closes.
        const QString error = query->lastError().text();
        query.reset();
        db.close();
        throw operatorError(QStringLiteral("CallsignDb"), QStringLiteral("Callsign database: %1"), {error});
    }
    // Set only after everything succeeded: a failed opening leaves m_query empty, and the next
    // call tries again.
    m_query = std::move(query);
    m_stamp = stamp;
    ++m_opens;
}

void ProgramReference::closeLearned()
{
    m_learned.reset();
    if (QSqlDatabase::contains(m_learnedConnection))
        QSqlDatabase::database(m_learnedConnection, false).close();
}

// Opened again when the file appears or changes; without it there are no learned states.
void ProgramReference::openLearned()
{
    if (!m_learnedCheck.due())
        return;
    const FileStamp stamp = FileStamp::of(m_learnedPath);
    if (stamp == m_learnedStamp)
        return;
    closeLearned();
    // Recorded before opening, so a file that cannot be opened or lacks the table is not tried
    // again until its stamp changes.
    m_learnedStamp = stamp;
    if (!stamp.exists)
        return;
    QSqlDatabase db = QSqlDatabase::contains(m_learnedConnection)
                          ? QSqlDatabase::database(m_learnedConnection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_learnedConnection);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    db.setDatabaseName(QUrl::fromLocalFile(m_learnedPath).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"));
    if (!db.open())
        return;
    auto learned = std::make_unique<QSqlQuery>(db);
    learned->setForwardOnly(true);
    if (learned->prepare(QStringLiteral("SELECT state, source FROM learned_states WHERE call = :call")))
        m_learned = std::move(learned);
}

ReferenceLookup::CallsignRow ProgramReference::callsignRow(const QString &call)
{
    openDatabase();
    QSqlQuery &query = *m_query;
    query.bindValue(QStringLiteral(":call"), call);
    if (!query.exec()) {
        // Read before closeDatabase(), which destroys the query that the reference names. The next
        // call then opens the database afresh.
        const QString error = query.lastError().text();
        closeDatabase();
        throw operatorError(QStringLiteral("CallsignDb"), QStringLiteral("Callsign database: %1"), {error});
    }
    CallsignRow row;
    if (query.next()) {
        const QSqlRecord record = query.record();
        // Columns are found by name because the query selects them all; one that the table lacks
        // reads as empty text.
        auto column = [&](const char *name) {
            const int i = record.indexOf(QLatin1String(name));
            return i < 0 ? QString() : query.value(i).toString();
        };
        row.state = column("state");
        row.lotw = CallsignFacts::lotwFlag(column("lotw"), column("lotw_date"));
        row.eqsl = column("eqsl");
    }
    // Ends the read but keeps the statement prepared for the next call.
    query.finish();
    openLearned();
    if (m_learned) {
        m_learned->bindValue(QStringLiteral(":call"), call);
        // Also runs when the first database has no row for the call; chooseState() then receives
        // an empty state beside the learned one and its source.
        if (m_learned->exec() && m_learned->next())
            row.state = CallsignFacts::chooseState(row.state, m_learned->value(0).toString(), m_learned->value(1).toString());
        m_learned->finish();
    }
    return row;
}
