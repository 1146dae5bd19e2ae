#pragma once

#include "log/CurrentQso.h"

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
};

// The log row's values of such a QSO: date and time on of its start, band and megahertz of
// its frequency.
QsoEntry EntryFromPeer(const PeerLoggedQso &qso);

// The line that confirms a written QSO: "K1ABC 20m FT8 logged".
QString LoggedStatusLine(const QsoEntry &entry);

// Writes the QSO with the entity values of its own call (never those of whatever station the
// contact window shows). Throws KelvoranError when the log cannot take it.
void WriteQso(LogConnection &connection, ContactLookups &lookups, const QString &languageCode, const QsoEntry &entry);

// The log already holds a QSO with this call, band and mode on the QSO's date.
bool LoggedOnSameDay(LogConnection &connection, const QsoEntry &entry);

// The log already holds this very QSO: same call, band and mode, and a start and end within
// ten minutes of its own (WSJT-X's times and those of "Log QSO" differ by a period or two).
bool SameQsoInLog(LogConnection &connection, const QsoEntry &entry);
