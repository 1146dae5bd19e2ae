#pragma once

#include "refdata/ReferenceLookup.h"
#include "refdata/TextFields.h"

#include <QString>
#include <memory>

class EntityTable;
class QSqlQuery;

// The reference data of the board and the contact window on the entity table and the callsign database. The database is
// opened once, read-only, with its statement prepared, and opened again only when its file
// changes on disk; the entity table reloads itself the same way. A missing database file is an
// error of the look-up, never a new empty database. The learned US states come from the
// operator's database beside it (CallsignFacts::learnedStatesPath), opened the same way when it
// exists.
class ProgramReference : public ReferenceLookup {
public:
    // Defaults: the program's entity table and "sqlite/data.sqlite" beside the executable.
    explicit ProgramReference(EntityTable *table = nullptr, const QString &callsignDbPath = {});
    ~ProgramReference() override;
    ProgramReference(const ProgramReference &) = delete;
    ProgramReference &operator=(const ProgramReference &) = delete;

    QStringList entityFields(const QString &call) override;
    CallsignRow callsignRow(const QString &call) override;

    qsizetype databaseOpens() const { return m_opens; }

private:
    void openDatabase();
    void closeDatabase();
    void openLearned();
    void closeLearned();

    EntityTable *m_table;
    QString m_dbPath;
    QString m_connection;
    FileStamp m_stamp;
    FileStampCheck m_check;
    std::unique_ptr<QSqlQuery> m_query;
    QString m_learnedPath;
    QString m_learnedConnection;
    FileStamp m_learnedStamp;
    FileStampCheck m_learnedCheck;
    std::unique_ptr<QSqlQuery> m_learned; // null while there is no learned-states database
    qsizetype m_opens = 0;
};
