#pragma once

#include "refdata/TextFields.h"
#include "alert/TilePlan.h"

#include <QString>
#include <memory>

class EntityTable;
class QSqlQuery;

// The board's reference data on the entity table and the callsign database. The database is
// opened once, read-only, with its statement prepared, and opened again only when its file
// changes on disk; the entity table reloads itself the same way. A missing database file is an
// error of the decode, never a new empty database.
class ProgramTileReference : public TileReference {
public:
    // Defaults: the program's entity table and "sqlite/data.sqlite" beside the executable.
    explicit ProgramTileReference(EntityTable *table = nullptr, const QString &callsignDbPath = {});
    ~ProgramTileReference() override;
    ProgramTileReference(const ProgramTileReference &) = delete;
    ProgramTileReference &operator=(const ProgramTileReference &) = delete;

    QStringList entityFields(const QString &call) override;
    CallsignRow callsignRow(const QString &call) override;

    qsizetype databaseOpens() const { return m_opens; }

private:
    void openDatabase();
    void closeDatabase();

    EntityTable *m_table;
    QString m_dbPath;
    QString m_connection;
    FileStamp m_stamp;
    std::unique_ptr<QSqlQuery> m_query;
    qsizetype m_opens = 0;
};
