#include "log/ModeNames.h"

#include <QStringList>

namespace {
// The submodes of MFSK in ADIF's table of modes and submodes.
const QStringList &mfskSubmodes()
{
    static const QStringList list{"FSQCALL", "FST4",  "FST4W",  "FT4",    "JS8",    "JTMS",
                                  "MFSK4",   "MFSK8", "MFSK11", "MFSK16", "MFSK22", "MFSK31",
                                  "MFSK32",  "MFSK64", "MFSK64L", "MFSK128", "MFSK128L", "Q65"};
    return list;
}

// The modes whose ADIF submodes are its variants (JT65B, JT9-1, JT4A, ISCAT-A): the log keeps
// the mode, as WSJT-X names it.
const QStringList &familiesWithVariants()
{
    static const QStringList list{"JT65", "JT9", "JT4", "ISCAT"};
    return list;
}

// Modes the log writes in capitals whatever the file's case.
const QStringList &knownModes()
{
    static const QStringList list{"FT8", "MSK144", "WSPR", "FSK441", "JT6M", "JT44", "MFSK"};
    return list;
}
} // namespace

QString LogModeFromAdif(const QString &mode, const QString &submode)
{
    const QString upperMode = mode.trimmed().toUpper();
    const QString upperSubmode = submode.trimmed().toUpper();
    if (upperMode == QLatin1String("MFSK") && mfskSubmodes().contains(upperSubmode))
        return upperSubmode;
    if (familiesWithVariants().contains(upperMode) || knownModes().contains(upperMode))
        return upperMode;
    // A file that names a submode as the mode (MODE FT4): the same name.
    if (mfskSubmodes().contains(upperMode))
        return upperMode;
    return mode;
}

AdifModeFields AdifModeOfLogMode(const QString &logMode)
{
    const QString upper = logMode.trimmed().toUpper();
    if (mfskSubmodes().contains(upper))
        return {QStringLiteral("MFSK"), upper};
    return {logMode, QString()};
}
