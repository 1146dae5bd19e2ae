/*
 * Brings a program folder in line with the shipped tree without overwriting what belongs to the
 * operator. lay() creates the folders, then walks the shipped files and sends each to
 * layIfMissing() or refresh(), leaving the reference files to layReferenceData() at the end. That
 * last step compares the recorded dates, keeps or replaces two groups of files independently, and
 * then brings the dates file into step. Copies carry the shipped modification time, on which the
 * next comparison depends.
 */
#include "settings/ProgramFolder.h"

#include "settings/SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {
const QString Prefixes = QStringLiteral("resources/prefixes");
const QString Entities = QStringLiteral("resources/contrees");
const QString DatesFile = QStringLiteral("resources/sources.dates");
const QString CallsignDb = QStringLiteral("sqlite/data.sqlite");
const QString LearnedStates = QStringLiteral("sqlite/learned.sqlite");
const QString LogDb = QStringLiteral("sqlite/log.sqlite");

void makeDir(const QString &path)
{
    if (!QDir().mkpath(path))
        throw FileWriteError(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Copies `from` over `to` the safe way (a full disk leaves the old file and says so), keeping
// the modification time so that the next look finds the two alike.
void copyOver(const QString &from, const QString &to)
{
    makeDir(QFileInfo(to).absolutePath());
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw FileWriteError(to, source.errorString());
    SafeFileWriter writer(to);
    for (;;) {
        const QByteArray piece = source.read(1 << 20);
        if (piece.isEmpty())
            break;
        writer.write(piece);
    }
    // read() returns an empty array at the end of the file and on an error alike, so the error is
    // checked before commit() could put a truncated copy in place.
    if (source.error() != QFileDevice::NoError)
        throw FileWriteError(to, source.errorString()); // the old file stays
    writer.commit();
    QFile copy(to);
    // If the copy cannot be opened here, nothing is thrown: it keeps its own time, and the next
    // refresh() sees a difference and copies again.
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
}

// The newer of the two list dates stands for the callsign database: 1 March and 10 February give 1
// March. An invalid date sorts before any valid one, so one known date is enough.
QDate lists(const RefData::SourceDates &dates) { return qMax(dates.lotw, dates.eqsl); }

bool alike(const QFileInfo &a, const QFileInfo &b)
{
    return a.exists() && b.exists() && a.size() == b.size() && a.lastModified() == b.lastModified();
}
} // namespace

// Both paths are made absolute and end in a slash, so a relative path can simply be appended, and
// cutting off the prefix in lay() leaves no leading slash.
ProgramFolder::ProgramFolder(const QString &shippedDir, const QString &folder)
    : m_shipped(QDir(shippedDir).absolutePath() + QLatin1Char('/'))
    , m_folder(QDir(folder).absolutePath() + QLatin1Char('/'))
{
}

QString ProgramFolder::shipped(const QString &relativePath) const { return m_shipped + relativePath; }
QString ProgramFolder::installed(const QString &relativePath) const { return m_folder + relativePath; }

bool ProgramFolder::isOperatorFile(const QString &relativePath)
{
    return relativePath.startsWith(QLatin1String("init/")) || relativePath.startsWith(QLatin1String("adif/"))
        || relativePath == LogDb || relativePath == LearnedStates;
}

bool ProgramFolder::isReferenceFile(const QString &relativePath)
{
    return relativePath == Prefixes || relativePath == Entities || relativePath == DatesFile
        || relativePath == CallsignDb;
}

// Notes are cleared first, so notes() describes the latest run only. A failed write throws and
// leaves the remaining files for the next run.
void ProgramFolder::lay()
{
    m_notes.clear();
    makeDir(m_folder);
    makeDir(installed(QStringLiteral("init")));
    makeDir(installed(QStringLiteral("adif")));
    makeDir(installed(QStringLiteral("sqlite")));

    QDirIterator files(m_shipped, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relativePath = files.next().mid(m_shipped.size());
        // Reference files are held back here because their replacement is decided by group and
        // date, not file by file.
        if (QFileInfo(relativePath).fileName() == QLatin1String(".keep") || isReferenceFile(relativePath))
            continue;
        if (relativePath.startsWith(QLatin1String("init/")))
            layIfMissing(relativePath);
        else if (!isOperatorFile(relativePath))
            refresh(relativePath);
    }
    layReferenceData();
}

void ProgramFolder::refresh(const QString &relativePath)
{
    if (!alike(QFileInfo(shipped(relativePath)), QFileInfo(installed(relativePath))))
        copyOver(shipped(relativePath), installed(relativePath));
}

// An existing file is not even compared, so the operator's edits stay whatever is shipped.
void ProgramFolder::layIfMissing(const QString &relativePath)
{
    if (QFileInfo::exists(installed(relativePath))) {
        m_notes << QStringLiteral("Keeping operator file: ") + installed(relativePath);
        return;
    }
    m_notes << QStringLiteral("Installing operator file: ") + installed(relativePath);
    copyOver(shipped(relativePath), installed(relativePath));
}

// A missing or unreadable file counts as different and is written.
void ProgramFolder::writeIfDifferent(const QString &relativePath, const QByteArray &content)
{
    QFile current(installed(relativePath));
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return;
    WriteFileSafely(installed(relativePath), content);
}

ProgramFolder::Dates ProgramFolder::readDates(const QString &path)
{
    // A date later than tomorrow (a day of slack for the time zones) is not known.
    const QDate latest = QDateTime::currentDateTimeUtc().date().addDays(1);
    Dates dates = RefData::ReadSourceDates(path);
    // The pointers let the loop clear the dates in place. If today is the 10th in UTC, the 11th is
    // accepted and the 12th becomes invalid.
    for (QDate *date : {&dates.country, &dates.lotw, &dates.eqsl}) {
        if (date->isValid() && *date > latest)
            *date = QDate();
    }
    return dates;
}

bool ProgramFolder::keepsInstalledTables(const Dates &installedDates, const Dates &shippedDates) const
{
    // Both tables must be present, since they are replaced as a pair. Equal dates favour the
    // shipped files.
    return QFileInfo::exists(installed(Prefixes)) && QFileInfo::exists(installed(Entities))
        && installedDates.country > shippedDates.country;
}

// The order of the tests matters: a missing database is never kept, a newer one always is, and
// only then do learned states count. It adds a note in that last case, so it is not const.
bool ProgramFolder::keepsInstalledCalls(const Dates &installedDates, const Dates &shippedDates)
{
    if (!QFileInfo::exists(installed(CallsignDb)))
        return false;
    if (lists(installedDates) > lists(shippedDates))
        return true;
    if (QFileInfo::exists(installed(LearnedStates)))
        return false;
    // The learned states of an older copy, still inside the callsign database: its schema sits
    // at the head of the file.
    QFile database(installed(CallsignDb));
    // Only the first 1,048,576 bytes are searched, which spares reading the whole database.
    if (database.open(QIODevice::ReadOnly) && database.read(1 << 20).contains("learned_states")) {
        m_notes << QStringLiteral("Keeping the callsign database until Kelvoran has moved its learned states out: ")
                + installed(CallsignDb);
        return true;
    }
    return false;
}

void ProgramFolder::layReferenceData()
{
    const Dates shippedDates = readDates(shipped(DatesFile));
    const Dates installedDates = readDates(installed(DatesFile));
    const bool keepTables = keepsInstalledTables(installedDates, shippedDates);
    const bool keepCalls = keepsInstalledCalls(installedDates, shippedDates);

    Dates inPlace;
    if (keepTables) {
        m_notes << QStringLiteral("Keeping updated reference data (country file of %1): %2, contrees")
                       .arg(installedDates.country.toString(Qt::ISODate), installed(Prefixes));
        inPlace.country = installedDates.country;
    } else {
        refresh(Prefixes);
        refresh(Entities);
        inPlace.country = shippedDates.country;
    }
    if (keepCalls) {
        m_notes << QStringLiteral("Keeping updated callsign database (lists of %1): %2")
                       .arg(lists(installedDates).toString(Qt::ISODate), installed(CallsignDb));
        // Records the dates of the database really in place, even when it was kept for its learned
        // states and is older than the shipped one.
        inPlace.lotw = installedDates.lotw;
        inPlace.eqsl = installedDates.eqsl;
    } else {
        refresh(CallsignDb);
        inPlace.lotw = shippedDates.lotw;
        inPlace.eqsl = shippedDates.eqsl;
    }
    // With both groups replaced the shipped dates file fits as it is; with both kept the installed
    // one already does. It comes after the data, so a copy that throws leaves the old dates
    // standing.
    if (!keepTables && !keepCalls) {
        refresh(DatesFile);
    } else if (!(keepTables && keepCalls)) {
        // One group of each kind: with the tables kept and the calls replaced, the country date is
        // the installed one and the LoTW and eQSL dates are the shipped ones.
        writeIfDifferent(DatesFile, RefData::SourceDatesText(inPlace));
    }
}
