/*
 * Turns parsed WSJT-X messages into single lines of text, each kind recognisable by its opening
 * words. The functions keep no state, and their output depends on neither the operator's locale
 * nor the interface language. logWords takes such a line apart again; an empty field leaves two
 * spaces in a row and therefore no word, so the words after it move up by one place.
 */
#include "wsjtx/UdpLog.h"


namespace wsjtx {

namespace {

// The lines are read by scripts: numbers with a decimal point and no group separator, whatever
// the operator's locale.
QLocale numberLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString twoDigits(quint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

const QString DecodePrefix = QStringLiteral("Decode:");

} // namespace

QString boolText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

QString statusLine(const StatusMessage &s)
{
    return QStringLiteral("Status: Frequency: ") + QString::number(s.frequency) + QStringLiteral(" Mode: ") + s.mode
        + QStringLiteral(" DX Call: ") + s.dxCall + QStringLiteral(" Report: ") + s.report
        + QStringLiteral(" TX Mode: ") + s.txMode + QStringLiteral(" TX Enabled: ") + boolText(s.txEnabled)
        + QStringLiteral(" Transmitting: ") + boolText(s.transmitting) + QStringLiteral(" Decoding: ")
        + boolText(s.decoding) + QStringLiteral(" RXDF: ") + QString::number(s.rxDF) + QStringLiteral(" TXDF: ")
        + QString::number(s.txDF) + QStringLiteral(" DECall: ") + s.deCall + QStringLiteral(" DEGrid: ") + s.deGrid
        + QStringLiteral(" DXGrid: ") + s.dxGrid;
}

// Hours wrap at 24, as for a time of day.
QString timeHhmm(quint32 ms) { return twoDigits(ms / 3600000 % 24) + twoDigits(ms / 60000 % 60); }

QString timeLong(quint32 ms)
{
    // The fraction of a second is dropped: 45296789 ms gives 12:34:56.
    return twoDigits(ms / 3600000 % 24) + QLatin1Char(':') + twoDigits(ms / 60000 % 60) + QLatin1Char(':')
        + twoDigits(ms / 1000 % 60);
}

QString decodeLine(const DecodeMessage &d)
{
    // The time offset is written twice, first rounded to four significant digits and near the end
    // with as many digits as it takes to get the same value back. The time comes three times, and
    // only the last, in plain milliseconds, keeps the fraction of a second and hours beyond 24.
    const QLocale numbers = numberLocale();
    const QChar space(QLatin1Char(' '));
    return DecodePrefix + space + boolText(d.isNew) + space + timeHhmm(d.time) + space + QString::number(d.snr)
        + space + numbers.toString(d.deltaTime, 'g', 4) + space + QString::number(d.deltaFrequency) + space
        + d.mode + space + d.message + space + timeLong(d.time) + space
        + numbers.toString(d.deltaTime, 'g', QLocale::FloatingPointShortest) + space + QString::number(d.time);
}

QString clearLine() { return QStringLiteral("Clear"); }

QString qsoLoggedLine(const QsoLoggedMessage &q)
{
    // The month in English whatever the interface's language: scripts read these lines.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = q.dateTimeOff.date();
    const QTime time = q.dateTimeOff.time();
    const QString when = twoDigits(date.day()) + QLatin1Char('-')
        + (date.isValid() ? QLatin1String(months[date.month() - 1]) : QLatin1String("???")) + QLatin1Char('-')
        + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + QLatin1Char(' ')
        + time.toString(QStringLiteral("hh:mm:ss"));
    // Most labels touch their value, so logWords gives "Call:K1ABC" as one word, while "Report
    // sent: " ends in a space and its value is a word of its own. Scripts may count on these
    // differences.
    return QStringLiteral("QSO logged: Date:") + when + QStringLiteral(" DX Call:") + q.dxCall
        + QStringLiteral(" DX Grid:") + q.dxGrid + QStringLiteral(" Frequency:") + QString::number(q.frequency)
        + QStringLiteral(" Mode:") + q.mode + QStringLiteral(" Report sent: ") + q.reportSent
        + QStringLiteral(" Report received:") + q.reportReceived + QStringLiteral(" TX Power:") + q.txPower
        + QStringLiteral(" Comments:") + q.comments + QStringLiteral(" Name:") + q.name;
}

QString unrecognizedLine(qint32 type) { return QStringLiteral("Unrecognized message type:") + QString::number(type); }

QStringList logWords(const QString &line) { return line.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

} // namespace wsjtx
