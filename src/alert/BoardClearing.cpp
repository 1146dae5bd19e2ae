#include "alert/BoardClearing.h"

#include "settings/Clock.h"

QList<int> BoardClearing::clearSeconds(const QString &mode)
{
    if (mode == QLatin1String("FT8"))
        return {11, 26, 41, 56};
    if (mode == QLatin1String("JT65") || mode == QLatin1String("JT9"))
        return {48};
    return {};
}

namespace {

int secondOfMinute(qint64 epochSeconds) { return int(((epochSeconds % 60) + 60) % 60); }

qint64 floorSeconds(qint64 ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

} // namespace

bool BoardClearing::tick(const QString &mode)
{
    const Clock &clock = m_clock ? *m_clock : Clock::current();
    const qint64 nowMs = clock.nowUtc().toMSecsSinceEpoch();
    const qint64 nowSecond = floorSeconds(nowMs);
    m_secondText = QStringLiteral("%1").arg(secondOfMinute(nowSecond), 2, 10, QLatin1Char('0'));

    const QList<int> seconds = clearSeconds(mode);
    const std::optional<qint64> previousMs = m_previousMs;
    m_previousMs = nowMs;
    if (seconds.isEmpty())
        return false;

    // First tick, or the clock was set back: only the second the tick falls in counts.
    if (!previousMs || *previousMs > nowMs)
        return seconds.contains(secondOfMinute(nowSecond));

    // Whole seconds s whose start lies in (previous, now].
    const qint64 firstSecond = floorSeconds(*previousMs) + 1;
    if (nowSecond - firstSecond >= 59)
        return true; // a whole minute passed: every clearing second was crossed
    for (qint64 s = firstSecond; s <= nowSecond; ++s)
        if (seconds.contains(secondOfMinute(s)))
            return true;
    return false;
}
