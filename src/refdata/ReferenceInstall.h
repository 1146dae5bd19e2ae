#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

// Replacing the program's reference data with tables built from freshly downloaded files:
// "resources/prefixes", "resources/contrees", the callsign database and "resources/sources.dates".
// Prepare builds every new file beside its target (heavy work, fine on a worker thread); Commit
// renames them over the targets in one short step, so the entity table and the callsign
// database, which reload changed files, never see half an update. When anything fails, the
// previous files stay.
namespace RefData {

struct Downloads {
    QByteArray countryCsv; // cty.csv
    QByteArray lotw;       // the LoTW user activity list
    QByteArray eqsl;       // the eQSL authenticity-guaranteed members
};

// The date of each source: the country file's version, the newest LoTW upload, the date of the
// eQSL list. A null date is not known.
struct SourceDates {
    QDate country;
    QDate lotw;
    QDate eqsl;
};

SourceDates ReadSourceDates(const QString &path);
QByteArray SourceDatesText(const SourceDates &dates);
// True when the source is older than a year on `today`, or its date is not known; never within a
// year of a successful update (`lastUpdate`): the files are then as new as their publishers make them.
bool IsStale(const QDate &date, const QDate &today, const QDate &lastUpdate = {});

// What an update accepts. A new country file that loses more than MaxLostPercent of the
// entities or of the prefix lines in place is refused (ShrinkKey), unless `acceptLosses` (the
// operator chose to install it anyway). A country file dated, or a LoTW list giving uploads,
// later than `today` plus a day is refused whatever the choice.
inline constexpr int MaxLostPercent = 10;
inline constexpr const char *ShrinkKey = "ERetraitPays";
struct UpdateRules {
    bool acceptLosses = false;
    QDate today; // null: the current date
};

struct PreparedUpdate {
    QStringList targets;     // the files to replace
    QStringList temporaries; // the new files, same order
    SourceDates dates;
    qsizetype patterns = 0;
    qsizetype calls = 0;
    QStringList notes;
};

// Builds the new files below `baseDir` (the program's directory) from the downloads and the
// French names of "resources/names-fr.tsv". Throws KelvoranError with the reason (a BuildError
// keyed ShrinkKey for a country file that loses too much); nothing is left behind then.
PreparedUpdate PrepareUpdate(const Downloads &downloads, const QString &baseDir, const UpdateRules &rules = {});
// Puts the new files in place (the learned states live in a database of their own, which stays).
// Throws KelvoranError when it cannot; the previous files are back.
void CommitUpdate(const PreparedUpdate &update);
void DiscardUpdate(const PreparedUpdate &update);

} // namespace RefData
