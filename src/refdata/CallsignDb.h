#pragma once

#include <QString>

// The callsign database "sqlite/data.sqlite": table data(call, state, lotw, eqsl), one row per
// known call. Each owner keeps its own connection (named at construction); every lookup
// connects, runs "SELECT * FROM data WHERE call = :call", reads the first row and disconnects.
// The database is opened read-only: a missing file is an error, never a new empty database.
class CallsignDb {
public:
    struct Row {
        bool found = false;
        QString state;
        QString lotw;
        QString eqsl;
    };

    explicit CallsignDb(const QString &connectionName);
    ~CallsignDb();
    CallsignDb(const CallsignDb &) = delete;
    CallsignDb &operator=(const CallsignDb &) = delete;

    // The call's row (exact, case-sensitive match); empty values when there is none.
    // Throws KelvoranError when the database is missing or the query fails.
    Row lookup(const QString &call);
    QString state(const QString &call) { return lookup(call).state; }
    // True when the column ("lotw" or "eqsl"; any other name throws) is exactly "Y".
    bool flag(const QString &call, const QString &column);

    static QString path();

private:
    QString m_connection;
};

// The program-wide lookups, on a connection of their own.
QString LookupDataState(const QString &call);
bool LookupDataFlag(const QString &call, const QString &column);
