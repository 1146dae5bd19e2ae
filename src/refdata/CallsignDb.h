#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

// The callsign database "sqlite/data.sqlite": table data(call, state, lotw, eqsl), one row per
// known call, with the states learned (CallsignFacts below) on top. Each owner keeps its own
// connection (named at construction); every lookup connects, runs "SELECT * FROM data WHERE
// call = :call", reads the first row, reads the learned state, and disconnects.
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

// What the program learns about calls, and how the callsign database's columns are read.
namespace CallsignFacts {

// Who gave a learned state: the operator (an imported or edited QSO) or an online look-up.
enum class Source { Log, Online };

// Whether a DXCC entity is one of the United States' (291, Alaska 6, Hawaii 110).
bool isUsEntity(const QString &dxcc);
// A US state code of "resources/StatesUS" ("MA", "NY", ...), upper-cased; empty when it is none.
QString usStateCode(const QString &text);

// The US states the program learned live in the operator's own database "sqlite/learned.sqlite"
// (table learned_states(call, state, source)), beside the log: an install or a reference update
// replaces the callsign database, never this file. `callsignDbPath` empty: the program's
// callsign database; the learned states are the file "learned.sqlite" in its folder.
QString learnedStatesPath(const QString &callsignDbPath = {});
// Makes the learned-states database when it does not exist yet, taking over the rows that older
// copies of the program kept in table learned_states of the callsign database, when it can be
// read (built in a new file renamed into place, so a failure leaves nothing half-made). Throws
// KelvoranError when the new database cannot be made.
void moveLearnedStates(const QString &callsignDbPath = {});

// Keeps the call's US state among the learned states. A state from an online look-up never
// replaces one the operator gave. Returns true when the table now holds that state. Throws
// KelvoranError when the database cannot be written.
bool learnState(const QString &call, const QString &state, Source source, const QString &callsignDbPath = {});
// The same for many (call, state) pairs in one transaction (an import); returns how many were stored.
int learnStates(const QList<QPair<QString, QString>> &states, Source source, const QString &callsignDbPath = {});

// The state a call is shown with: the operator's learned state, else the database's own column,
// else a state learned online.
QString chooseState(const QString &listed, const QString &learned, const QString &learnedSource);

// "Y" when the LoTW flag is set and, when the last upload date is known, that upload lies
// within `days` days of `today`; else empty.
QString lotwFlag(const QString &flag, const QString &lastUpload, int days, const QDate &today);
// The same with lotwRecentDays() and today's date, read only when the flag is set.
QString lotwFlag(const QString &flag, const QString &lastUpload);
// [RefData] LotwDays of the configuration (365 when absent), read again when the file changes.
int lotwRecentDays();

} // namespace CallsignFacts

// The program-wide lookups, on a connection of their own.
QString LookupDataState(const QString &call);
bool LookupDataFlag(const QString &call, const QString &column);
