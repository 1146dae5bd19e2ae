#pragma once

#include "wsjtx/WsjtxMessages.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// The lines of the UDP log, one per message. Numbers with a fraction have a decimal point in
// every locale, for the scripts that read the lines. The lines are for reading only: a Reply is built from
// the decode itself (replyToDecode), never from its line.
namespace wsjtx {

QString boolText(bool value); // "-1" or "0"

QString statusLine(const StatusMessage &status);
QString decodeLine(const DecodeMessage &decode);
QString clearLine();
QString qsoLoggedLine(const QsoLoggedMessage &qso);
QString unrecognizedLine(qint32 type);

QString timeHhmm(quint32 msecsSinceMidnight);
QString timeLong(quint32 msecsSinceMidnight); // hh:mm:ss

// The words of a log line, split at runs of spaces.
QStringList logWords(const QString &line);

} // namespace wsjtx
