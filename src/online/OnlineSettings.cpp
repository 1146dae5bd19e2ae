/*
 * Reads the [Online] settings afresh at each call, filling in defaults and bringing the base
 * addresses to one form.
 */
#include "online/OnlineSettings.h"

#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace {
QUrl baseUrl(const QString &text)
{
    QString t = text.trimmed();
    // Relative names are resolved against the base, which would drop a last segment without its
    // slash. Empty text stays empty.
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return QUrl(t);
}
} // namespace

OnlineSettings OnlineSettings::read()
{
    const IniFile config = openConfig();
    const QString section = QStringLiteral("Online");
    OnlineSettings s;
    s.hamQthBase = baseUrl(config.readText(section, QStringLiteral("HamQthBase"), QLatin1String(kDefaultHamQthBase)));
    s.hamSpotsBase =
        baseUrl(config.readText(section, QStringLiteral("HamSpotsBase"), QLatin1String(kDefaultHamSpotsBase)));
    s.helpBase = config.readText(section, QStringLiteral("HelpBase"), QString()).trimmed();
    if (!s.helpBase.isEmpty() && !s.helpBase.endsWith(QLatin1Char('/')))
        s.helpBase += QLatin1Char('/');
    // Zero or a negative value becomes 1 ms, not an unlimited wait.
    s.timeoutMs = qMax(1, config.readInt(section, QStringLiteral("TimeoutMs"), 10000));
    return s;
}
