#pragma once

#include "log/CurrentQso.h"
#include "settings/OperatorError.h"

#include <QDateTime>
#include <QString>

class ContactLookups;
class LogConnection;

// A QSO that WSJT-X logged in its own dialog (its "QSO logged" message).
struct PeerLoggedQso {
    QDateTime timeOn; // UTC; invalid when WSJT-X did not send it: the time off stands for it
    QDateTime timeOff;
    QString call;
    QString grid;
    quint64 frequencyHz = 0;
    QString mode;
    QString rstSent;
    QString rstReceived;
    // A time of day sent at 24 h or later (the time then stands at the date's midnight).
    bool timeOnOutOfRange = false;
    bool timeOffOutOfRange = false;
};

// The highest frequency a QSO is logged with: 300 GHz.
inline constexpr quint64 MaxQsoFrequencyHz = 300'000'000'000ull;

// A "QSO logged" taken apart: the log row's values, and what of it cannot be logged as it came.
struct PeerQsoCheck {
    enum Fault { TimeOff = 1, TimeOn = 2, Frequency = 4, Grid = 8 };
    QsoEntry entry; // a value out of its range is left empty
    int faults = 0;
    QString refusedGrid; // the grid sent, when it is no locator
    quint64 refusedFrequencyHz = 0;
};

// The log row's values of such a QSO: date and time on of its start, band and megahertz of
// its frequency, the grid in its stored form. A time of day of 24 h or more, a frequency above
// 300 GHz, a grid that is no Maidenhead locator (or "RR73") are faults: their values stay
// empty, and such a QSO is set aside for the operator rather than logged.
PeerQsoCheck CheckPeerQso(const PeerLoggedQso &qso);
QsoEntry EntryFromPeer(const PeerLoggedQso &qso);

// The megahertz of a frequency in hertz with three decimals ("14.074", "0.475", "10368.100").
QString MegahertzText(quint64 hertz);

// A QSO named for the operator: "K1ABC, 2026-12-15 14:17 UTC, 20m".
QString QsoNamed(const QsoEntry &entry);

// What the operator is told, each naming the QSO and saying where it is kept:
// a "QSO logged" with values out of range, set aside unwritten (one line: the UDP window's);
OperatorError PeerQsoRefusal(const PeerQsoCheck &check);
// a "QSO logged" the log could not take, set aside to be written when it can;
OperatorError PeerQsoNotWritten(const QsoEntry &entry, const KelvoranError &reason);
// a QSO set aside that the log still could not take.
OperatorError QsoNotWritten(const QsoEntry &entry, const KelvoranError &reason);

// The line that confirms a written QSO, in the interface's language: "K1ABC 20m FT8 logged".
QString LoggedStatusLine(const QsoEntry &entry);

// Writes the QSO with the entity values of its own call (never those of whatever station the
// contact window shows). Throws KelvoranError when the log cannot take it.
void WriteQso(LogConnection &connection, ContactLookups &lookups, const QString &languageCode, const QsoEntry &entry);

// The log already holds a QSO with this call, band and mode on the QSO's date.
bool LoggedOnSameDay(LogConnection &connection, const QsoEntry &entry);

// The log already holds this very QSO: same call, band and mode, and a start and end within
// ten minutes of its own (WSJT-X's times and those of "Log QSO" differ by a period or two).
bool SameQsoInLog(LogConnection &connection, const QsoEntry &entry);
