#pragma once

#include <QString>

// What the start-up check found out about a log file, and what may be done with it.
//
// The check (checkLogFile) opens the file without waiting for other programs' locks, runs the
// engine's quick integrity check, and gives an empty file (no table at all) the log's table. A
// damaged file is copied aside before anything else touches it. A file the engine cannot open
// or read because its disk is full or its folder cannot be written is not damaged: the file is
// left as it is, and checked again later.
struct LogCheck {
    enum class Outcome {
        Ok,       // readable, has its table
        Damaged,  // the engine cannot use it or finds it corrupt, or it is a database without the log's table: no writes
        Busy,     // another program holds it locked: check again later
        NoRoom,   // the disk holding it is full: check again later
        ReadOnly, // its folder or the file cannot be written (QSOs cannot be logged): check again later
    };
    Outcome outcome = Outcome::Ok;
    QString path;
    QString problem;  // the engine's words for what is wrong
    QString copyPath; // where the damaged file was copied (empty: no copy could be made)
    QString copyError;
    bool tableAdded = false;
    bool noLogTable = false; // a database, but without the log's table (problem: the English words)

    // What is wrong, for the operator: the engine's words, or the missing table in the interface's language.
    QString shownProblem() const;

    // The message for the operator: which file, what is wrong, whether a copy was kept.
    QString operatorMessage() const;
    // Busy, NoRoom and ReadOnly: the file itself is sound, the check is made again later.
    bool passing() const;
};

// Runs the check; may take a while on a large log (call it away from the GUI thread).
LogCheck checkLogFile(const QString &path);

// The verdict on each checked log file, kept for the writers. A file never checked may be
// written (tests and tools that open a log directly).
namespace LogHealth {

// A look at the file's first page without any wait: when another program holds it locked, the
// file is marked busy at once, so that the program's connections do not wait for it at start.
void probeLock(const QString &path);
void markChecking(const QString &path);
void record(const LogCheck &check);
void forget(const QString &path);

// Throws KelvoranError with a plain reason when the log must not be written: it is damaged,
// or its check has not ended yet.
void requireWritable(const QString &path);
// True when the check found the file damaged (its readers may give up on it quietly).
bool isDamaged(const QString &path);
// True while another program holds the file locked (until a later check finds it free); the
// program's connections then open without waiting, and the board's counts give nothing.
bool isBusy(const QString &path);
// A reader of the program met the lock of another program: the file is busy from now on, until
// a check finds it free (a damaged file stays damaged).
void markBusy(const QString &path, const QString &problem);
// The last verdict on the file (Ok for a file never checked).
LogCheck::Outcome outcome(const QString &path);

} // namespace LogHealth
