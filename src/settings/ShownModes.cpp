/*
 * Turns the operator's free text for modes and bands into lists for display. Each variant ends in
 * pick(), which uses a fixed list as both vocabulary and order; those without an argument open the
 * configuration again at each call.
 */
#include "settings/ShownModes.h"

#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QRegularExpression>

const QStringList &ShownModes::knownModes()
{
    static const QStringList list{"JT65", "JT9", "FT8", "FT4"};
    return list;
}

const QStringList &ShownModes::knownBands()
{
    static const QStringList list{"160m", "80m", "60m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m", "2m"};
    return list;
}

QStringList ShownModes::pick(const QString &text, const QStringList &known)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList named = text.split(separators, Qt::SkipEmptyParts);
    QStringList shown;
    // Walking the known list, not the named one, drops unknown words and duplicates: "ft8, JT65
    // ft8 X" gives JT65, FT8.
    for (const QString &entry : known)
        if (named.contains(entry, Qt::CaseInsensitive))
            shown << entry;
    return shown.isEmpty() ? known : shown;
}

QStringList ShownModes::modes(const IniFile &config)
{
    return pick(readConfigText(config, ConfigKey::ShownModes), knownModes());
}

QStringList ShownModes::bands(const IniFile &config)
{
    return pick(readConfigText(config, ConfigKey::ShownBands), knownBands());
}

QStringList ShownModes::modes() { return modes(openConfig()); }
QStringList ShownModes::bands() { return bands(openConfig()); }
