/*
 * Reads a scenario text into periods of decodes, status and logged contacts, and supplies the
 * timing by which they are played. loadScenario() reads the file and hands its text to
 * parseScenario(), which goes line by line and attaches each item to the period opened last. The
 * mode found there then decides the period length, the sending moment and the mode character.
 * Malformed input ends the parsing with an exception, so a caller never sees a half-read scenario.
 */
#include "Scenario.h"

#include <QFile>
#include <stdexcept>

// The last return stands for FT8, since the parser lets only the four modes through.
QString Scenario::modeCharacter() const
{
    if (mode == QLatin1String("FT4"))
        return QStringLiteral("+");
    if (mode == QLatin1String("JT65"))
        return QStringLiteral("#");
    if (mode == QLatin1String("JT9"))
        return QStringLiteral("@");
    return QStringLiteral("~");
}

// JT65 and JT9 share the final value of one minute.
int Scenario::periodMs() const
{
    return mode == QLatin1String("FT8") ? 15000 : mode == QLatin1String("FT4") ? 7500 : 60000;
}

// The value must stay below periodMs(), so that the decodes leave within their own period.
int Scenario::decodeSecond() const
{
    return mode == QLatin1String("FT8") ? 12400 : mode == QLatin1String("FT4") ? 6300 : 49500;
}

qint64 Scenario::nextPeriodStart(qint64 nowMs, qint64 lastPlayedStart) const
{
    const qint64 period = periodMs();
    // Rounds down to a multiple of the period. With FT8 and nowMs 1000000 the remainder is 10000,
    // so start is 990000; 10000 is not past 12400, so this period is kept. At 1003000 it is 13000
    // in, and start moves to 1005000.
    qint64 start = nowMs - nowMs % period;
    if (nowMs - start > decodeSecond())
        start += period;
    // A timer for 1002400 that fires at 1002399 would find 990000 again; as that is the period
    // last played, the result becomes 1005000 and no period is sent twice.
    if (lastPlayedStart >= 0 && start <= lastPlayedStart)
        start = lastPlayedStart + period;
    return start;
}

Scenario parseScenario(const QString &text, const QString &ownCall)
{
    Scenario scenario;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Throws, so the code after a fail() call can rely on the check. Callers pass n + 1 because
    // the loop counts from 0.
    const auto fail = [](int line, const QString &why) {
        throw std::runtime_error(QStringLiteral("line %1: %2").arg(line).arg(why).toStdString());
    };
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // The comment is cut off first, so a '#' can't be part of a message or value.
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        // Replaced before the split, so {CALL} works in messages, status values and logged fields
        // alike.
        line.replace(QStringLiteral("{CALL}"), ownCall);
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString &first = words[0];
        if (first == QLatin1String("dial")) {
            bool ok = false;
            // value() gives an empty string when the word is missing, which fails the conversion
            // and ends in the same error.
            scenario.dial = words.value(1).toULongLong(&ok);
            if (!ok)
                fail(n + 1, QStringLiteral("dial needs a frequency in Hz"));
        } else if (first == QLatin1String("mode")) {
            scenario.mode = words.value(1);
            if (scenario.mode != QLatin1String("FT8") && scenario.mode != QLatin1String("FT4")
                && scenario.mode != QLatin1String("JT65") && scenario.mode != QLatin1String("JT9"))
                fail(n + 1, QStringLiteral("mode must be FT8, FT4, JT65 or JT9"));
        } else if (first == QLatin1String("period")) {
            scenario.periods.emplace_back();
        } else if (first == QLatin1String("logged")) {
            // back() on an empty vector is undefined, so each item that belongs to a period makes
            // this check first.
            if (scenario.periods.empty())
                fail(n + 1, QStringLiteral("logged before the first period"));
            if (words.size() != 5)
                fail(n + 1, QStringLiteral("logged needs CALL GRID SENT RCVD"));
            scenario.periods.back().logged.push_back({words[1], words[2], words[3], words[4]});
        } else if (first == QLatin1String("status")) {
            if (scenario.periods.empty())
                fail(n + 1, QStringLiteral("status before the first period"));
            // A second status line in the same period changes the same object: keys it names are
            // overwritten, the others keep their values.
            ScenarioStatus &s = scenario.periods.back().status;
            s.present = true;
            for (qsizetype i = 1; i < words.size(); ++i) {
                const QString key = words[i].section(QLatin1Char('='), 0, 0);
                // Takes everything after the first '=', so a value may contain further ones; a
                // word without '=' gives an empty value.
                const QString value = words[i].section(QLatin1Char('='), 1);
                if (key == QLatin1String("dx"))
                    s.dxCall = value;
                else if (key == QLatin1String("report"))
                    s.report = value;
                else if (key == QLatin1String("grid"))
                    s.dxGrid = value;
                else if (key == QLatin1String("tx"))
                    s.transmitting = value == QLatin1String("1");
                else if (key == QLatin1String("txenabled"))
                    s.txEnabled = value == QLatin1String("1");
                else
                    fail(n + 1, QStringLiteral("unknown status key '%1'").arg(key));
            }
        } else {
            // Any other first word is taken for the SNR of a decode, so a misspelt keyword is
            // reported as a bad decode.
            if (scenario.periods.empty())
                fail(n + 1, QStringLiteral("decode before the first period"));
            ScenarioDecode d;
            bool ok1 = false, ok2 = false, ok3 = false;
            d.snr = first.toInt(&ok1);
            d.dt = words.value(1).toDouble(&ok2);
            d.df = words.value(2).toInt(&ok3);
            if (!ok1 || !ok2 || !ok3 || words.size() < 4)
                fail(n + 1, QStringLiteral("a decode is: SNR DT DF MESSAGE"));
            // The message is put together again with single spaces: "-12 0.3 1234 CQ DL1ABC JO62"
            // gives "CQ DL1ABC JO62", whatever the spacing in the file.
            d.message = words.mid(3).join(QLatin1Char(' '));
            scenario.periods.back().decodes.push_back(d);
        }
    }
    return scenario;
}

Scenario loadScenario(const QString &path, const QString &ownCall)
{
    QFile file(path);
    // The same exception type as for a malformed line, so one handler covers both.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return parseScenario(QString::fromUtf8(file.readAll()), ownCall);
}
