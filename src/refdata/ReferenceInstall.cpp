/*
 * Builds replacement reference files from downloaded data, then swaps them in. PrepareUpdate
 * parses and checks the downloads and writes each result under a ".new" name; the PreparedUpdate
 * it returns is what CommitUpdate or DiscardUpdate works on. CommitUpdate moves each current file
 * to a ".old" name before renaming the new one into place, which lets it undo a half-done swap.
 * The lists of targets and temporaries are matched by index, so their order matters in both
 * phases.
 */
#include "refdata/ReferenceInstall.h"

#include "refdata/OwnConnection.h"

#include "refdata/CallsignDb.h"
#include "refdata/EntityRecord.h"
#include "refdata/RefDataBuild.h"
#include "settings/AppPaths.h"
#include "settings/FileStamp.h"
#include "settings/KelvoranError.h"
#include "settings/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace RefData {

namespace {

const char *const SourceDatesFile = "resources/sources.dates";
const char *const NamesFrFile = "resources/names-fr.tsv";

QString newName(const QString &target) { return target + QStringLiteral(".new"); }
QString oldName(const QString &target) { return target + QStringLiteral(".old"); }

// Runs `work` on a connection of its own to the database at `path`.
template <typename Work>
QString onDatabase(const QString &path, Work work)
{
    return onOwnConnection(path, QStringLiteral("kelvoran-refdata-"), work);
}

// The states the previous database holds in its data table (an operator's list given to the
// generator); a downloaded list has none.
void keepListedStates(const QString &previous, CallsignMap &calls)
{
    if (!QFileInfo(previous).isFile())
        return;
    onDatabase(previous, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT call, state FROM data WHERE state <> ''")))
            while (q.next())
                calls[q.value(0).toString()].state = q.value(1).toString();
        return QString();
    });
}

// The size of an entity table: its entities (maritime mobile, ADIF 0, is none) and its lines.
struct TableSize {
    qsizetype entities = 0;
    qsizetype prefixes = 0;
};

// The set counts an entity once however many prefix lines point to it: records for 227, 227, 291
// and 0 give two entities. The field count is tested first so that a short record is skipped.
TableSize sizeOf(qsizetype prefixLines, const QStringList &records)
{
    QSet<QString> adif;
    for (const QString &line : records) {
        const EntityRecord record(line);
        if (record.fieldCount() > EntityRecord::Dxcc && record.dxcc() != QLatin1String("0"))
            adif.insert(record.dxcc());
    }
    return {adif.size(), prefixLines};
}

// A file that cannot be opened gives no lines, which checkLosses then counts as a size of zero.
// Skipping empty parts keeps the final line break from counting as a line.
QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Whole-number arithmetic avoids rounding. With 340 in place and a limit of 10, 306 is accepted
// (30600 is not below 30600) and 305 is refused. With nothing in place the test is false, so a
// first installation passes.
bool losesTooMuch(qsizetype before, qsizetype after) { return after * 100 < before * (100 - MaxLostPercent); }

// Refuses new tables that lose more than MaxLostPercent of the entities or prefix lines in place.
void checkLosses(const EntityTables &tables, const QString &prefixesFile, const QString &entitiesFile)
{
    const TableSize now = sizeOf(fileLines(prefixesFile).size(), fileLines(entitiesFile));
    const TableSize next = sizeOf(tables.prefixes.size(), tables.records);
    if (losesTooMuch(now.entities, next.entities) || losesTooMuch(now.prefixes, next.prefixes))
        throw BuildError(ShrinkKey,
                         QStringLiteral("the new country file has %1 entities and %2 prefix lines against %3 and %4 in place: "
                                        "it loses more than %5 % of them and is refused"),
                         {QString::number(next.entities), QString::number(next.prefixes), QString::number(now.entities),
                          QString::number(now.prefixes), QString::number(MaxLostPercent)});
}

} // namespace

// A file that cannot be opened gives three null dates, and so does a missing or malformed value
// for its own source. Unknown keys are ignored, and the last line wins when a key is repeated.
SourceDates ReadSourceDates(const QString &path)
{
    SourceDates dates;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return dates;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        const QString key = text.section(QLatin1Char('='), 0, 0);
        const QDate date = QDate::fromString(text.section(QLatin1Char('='), 1), Qt::ISODate);
        if (key == QLatin1String("country"))
            dates.country = date;
        else if (key == QLatin1String("lotw"))
            dates.lotw = date;
        else if (key == QLatin1String("eqsl"))
            dates.eqsl = date;
    }
    return dates;
}

// A null date is written as a bare "lotw=" line, which ReadSourceDates reads back as null.
QByteArray SourceDatesText(const SourceDates &dates)
{
    auto line = [](const char *key, const QDate &date) {
        return QByteArray(key) + '=' + date.toString(Qt::ISODate).toLatin1() + '\n';
    };
    return line("country", dates.country) + line("lotw", dates.lotw) + line("eqsl", dates.eqsl);
}

// Both dates must be old or null. A date of 2023-05-10 is still fresh on 2024-05-10 and stale from
// 2024-05-11, while a recent lastUpdate keeps an old or unknown date from counting.
bool IsStale(const QDate &date, const QDate &today, const QDate &lastUpdate)
{
    auto older = [&today](const QDate &d) { return !d.isValid() || d.addYears(1) < today; };
    return older(date) && older(lastUpdate);
}

// Removing a file that does not exist does nothing, so this may be called at whatever stage the
// preparation stopped. The targets are not touched.
void DiscardUpdate(const PreparedUpdate &update)
{
    for (const QString &file : update.temporaries)
        QFile::remove(file);
}

PreparedUpdate PrepareUpdate(const Downloads &downloads, const QString &baseDir, const UpdateRules &rules)
{
    QString base = baseDir;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    PreparedUpdate update;
    const QString prefixes = base + QLatin1String(AppPaths::Prefixes);
    const QString entities = base + QLatin1String(AppPaths::Entities);
    const QString database = base + QLatin1String(AppPaths::CallsignDb);
    const QString datesFile = base + QLatin1String(SourceDatesFile);
    // The order is fixed: the writes below use temporaries 0 to 3, and CommitUpdate takes target 2
    // as the callsign database.
    update.targets = {prefixes, entities, database, datesFile};
    // The names are listed before any file is written, so the catch block can clean up wherever
    // the failure occurs.
    for (const QString &t : update.targets)
        update.temporaries << newName(t);
    try {
        QFile names(base + QLatin1String(NamesFrFile));
        if (!names.open(QIODevice::ReadOnly))
            throw BuildError("ELecture", QStringLiteral("cannot read %1: %2"), {names.fileName(), names.errorString()});
        const EntityTables tables = BuildEntityTables({downloads.countryCsv, {}, names.readAll(), false});
        // A date later than tomorrow (a day for the time zones) is no true date: once in place it
        // would also pass for newer than any data shipped later.
        const QDate latest = (rules.today.isValid() ? rules.today : QDate::currentDate()).addDays(1);
        // With today at 2024-05-10, a version of 2024-05-11 passes and 2024-05-12 is refused. A
        // country file without a version marker passes this test.
        if (tables.version.isValid() && tables.version > latest)
            throw BuildError("EFuturPays", QStringLiteral("the country file is dated %1, later than today: it is refused"),
                             {tables.version.toString(Qt::ISODate)});
        if (!rules.acceptLosses)
            checkLosses(tables, prefixes, entities);
        // Both lists fill the same map, so a call found in both ends up as one row.
        CallsignMap calls;
        update.dates.lotw = ReadLotwList(downloads.lotw, calls);
        if (update.dates.lotw.isValid() && update.dates.lotw > latest)
            throw BuildError("EFuturLotw",
                             QStringLiteral("the LoTW user list gives uploads dated %1, later than today: it is refused"),
                             {update.dates.lotw.toString(Qt::ISODate)});
        update.dates.eqsl = ReadEqslList(downloads.eqsl, calls);
        update.dates.country = tables.version;
        keepListedStates(database, calls);

        for (const QString &t : update.targets)
            QDir().mkpath(QFileInfo(t).path());
        WriteFileSafely(update.temporaries[0], JoinLines(tables.prefixes));
        WriteFileSafely(update.temporaries[1], JoinLines(tables.records));
        // WriteCallsignDb needs a path that does not exist yet, and an interrupted run may have
        // left a file there.
        QFile::remove(update.temporaries[2]);
        WriteCallsignDb(update.temporaries[2], calls);
        WriteFileSafely(update.temporaries[3], SourceDatesText(update.dates));
        update.patterns = tables.prefixes.size();
        update.calls = calls.size();
        update.notes = tables.notes;
    } catch (...) {
        // The bare rethrow keeps the exception's type, so a caller can still recognise a
        // BuildError and its key, such as ShrinkKey.
        DiscardUpdate(update);
        throw;
    }
    return update;
}

// Takes an update from PrepareUpdate whose temporaries are still on disk. A failure discards them,
// so another attempt has to start from PrepareUpdate.
void CommitUpdate(const PreparedUpdate &update)
{
    // Rows an older copy kept inside the callsign database move out before it is replaced.
    try {
        // This comes before the first rename, so when it throws the targets have not been replaced
        // and only the new files need removing.
        CallsignFacts::moveLearnedStates(update.targets.value(2));
    } catch (...) {
        DiscardUpdate(update);
        throw;
    }

    // Counts the targets fully replaced; after a failure it is also the index of the one that
    // failed.
    qsizetype done = 0;
    QString failure;
    for (; done < update.targets.size(); ++done) {
        const QString &target = update.targets[done];
        // QFile::rename does not overwrite, so a leftover ".old" file would make the backup below
        // fail.
        QFile::remove(oldName(target));
        // A target that does not exist yet needs no backup and is simply created by the next
        // rename.
        if (QFile::exists(target) && !QFile::rename(target, oldName(target))) {
            failure = target;
            break;
        }
        if (!QFile::rename(update.temporaries[done], target)) {
            // Restores the failing target here, because the rollback loop below covers only those
            // before it.
            QFile::rename(oldName(target), target);
            failure = target;
            break;
        }
    }
    FileStampCheck::filesChanged();
    if (!failure.isEmpty()) {
        // If the target at index 2 fails, this restores 1 and then 0. The new file must be removed
        // first, since the rename back would not overwrite it.
        for (qsizetype i = done - 1; i >= 0; --i) {
            QFile::remove(update.targets[i]);
            QFile::rename(oldName(update.targets[i]), update.targets[i]);
        }
        DiscardUpdate(update);
        throw BuildError("ERemplacement", QStringLiteral("cannot replace %1"), {failure});
    }
    // The backups are dropped only once all targets are replaced, because until then the rollback
    // may need them.
    for (const QString &target : update.targets)
        QFile::remove(oldName(target));
}

} // namespace RefData
