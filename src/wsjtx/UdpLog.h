#pragma once

#include "wsjtx/WsjtxMessages.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// The lines of the UDP log, one per message, and the reading back of decode lines for
// replies. Numbers with a fraction use the decimal separator of `locale` (the current number
// format), both ways.
namespace wsjtx {

QString boolText(bool value); // "-1" or "0"

QString statusLine(const StatusMessage &status);
QString decodeLine(const DecodeMessage &decode, const QLocale &locale = QLocale());
QString clearLine();
QString qsoLoggedLine(const QsoLoggedMessage &qso, const QLocale &locale = QLocale());
QString unrecognizedLine(qint32 type);

QString timeHhmm(quint32 msecsSinceMidnight);
QString timeLong(quint32 msecsSinceMidnight); // hh:mm:ss

// The words of a log line, split at runs of spaces.
QStringList logWords(const QString &line);

// True for a decode line of the log whose decoded text holds `call` as a whole word.
bool decodeLineHasCall(const QString &line, const QString &call);

// The Reply fields of a decode line: time from the last word, SNR word 3, delta time word 4,
// delta frequency word 5 (0 when not an integer), mode word 6, message: the whole decoded
// text (words 7 to the three closing words).
// Throws KelvoranError when the time, SNR or delta time do not convert.
ReplyFields replyFromDecodeLine(const QString &line, const QLocale &locale = QLocale());

} // namespace wsjtx
