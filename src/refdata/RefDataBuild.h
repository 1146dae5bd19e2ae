#pragma once

#include "settings/KelvoranError.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// Building the reference data from the publishers' files: the prefix and entity tables
// ("resources/prefixes", "resources/contrees") from the country file, and the callsign database
// rows from the LoTW and eQSL user lists. The generator in tools/refdata and the program's
// "Update reference data" both call these functions, so the same inputs give the same bytes.
//
// Every reader throws KelvoranError with a reason the operator can read when its input is not
// what it should be (a web page, a file cut short, other columns): a BuildError for every
// failure a download can give, so that the program tells it in the operator's language.
namespace RefData {

// A failure told in the operator's language: key() names its text in section [RefData] of the
// language files, whose %1, %2... take args(); message() is the English text (the generator's).
class BuildError : public KelvoranError {
public:
    BuildError(const char *key, const QString &english, const QStringList &args = {});
    QString key() const { return m_key; }
    QStringList args() const { return m_args; }

private:
    QString m_key;
    QStringList m_args;
};

// `text` with %1 ... %9 replaced by `args` in one pass: an argument holding "%2" stays as it is.
QString FillText(const QString &text, const QStringList &args);

// The country file in its CSV form, optionally its .dat form (whose header values and aliases
// come first, as the generator has always merged them), and the French entity names
// ("ADIF<TAB>name" lines, '#' comments).
struct CountryInput {
    QByteArray csv;
    QByteArray dat;     // empty: the CSV alone
    QByteArray namesFr;
    // Strict: an entity without a French name or an unknown WAE area is an error (the
    // generator); otherwise the English name stands in and the area is left out, with a note.
    bool strict = false;
};

struct EntityTables {
    QStringList prefixes; // line i: the pattern
    QStringList records;  // line i: the entity record the pattern gives
    QStringList notes;    // remarks for the person who runs the build
    QDate version;        // the country file's own version marker (=VERyyyymmdd), if any
};

EntityTables BuildEntityTables(const CountryInput &input);

// One line per entry, each ended by "\n", UTF-8.
QByteArray JoinLines(const QStringList &lines);

struct CallsignEntry {
    QString state;
    bool lotw = false;
    bool eqsl = false;
    QDate lotwLastUpload; // null when the list gives no date
};
using CallsignMap = QHash<QString, CallsignEntry>;
// The calls in the order of the lists and the database (sorted by code point).
QStringList SortedCalls(const CallsignMap &calls);

// True for text shaped like a call (optional prefix/, series, digits, letters, /suffixes).
bool IsListedCall(const QString &call);

// The LoTW list: "CALL" or "CALL,YYYY-MM-DD,HH:MM:SS" per line. Returns the newest upload
// date (null when the list has no dates).
QDate ReadLotwList(const QByteArray &data, CallsignMap &calls);
// The eQSL list of authenticity-guaranteed members: a header line, then one call per line.
// Returns the date of the header ("List of AG members as of 20-Oct-2019 ..."), if it has one.
QDate ReadEqslList(const QByteArray &data, CallsignMap &calls);
// "CALL;STATE" lines (a US state code or a French department).
void ReadStatesList(const QByteArray &data, CallsignMap &calls);

// The text source of the callsign database: "CALL;STATE;LOTW;EQSL", plus ";YYYY-MM-DD" when
// the last LoTW upload date is known.
QStringList CallsignLines(const CallsignMap &calls);
// The inverse of CallsignLines; throws on a malformed line.
CallsignMap ParseCallsignLines(const QByteArray &text);

// Writes the callsign database (table data(call, state, lotw, eqsl, lotw_date) indexed on call)
// to `path`, which must not exist yet. The states the program learns are kept elsewhere
// (CallsignFacts::learnedStatesPath), so that a new database never costs them.
void WriteCallsignDb(const QString &path, const CallsignMap &calls);

} // namespace RefData
