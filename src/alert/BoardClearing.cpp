#include "alert/BoardClearing.h"

#include "settings/Clock.h"

namespace {

qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Index of the last clearing instant at or before `ms`.
qint64 instantIndex(const BoardClearing::Schedule &s, qint64 ms) { return floorDiv(ms - s.offsetMs, s.periodMs); }

} // namespace

std::optional<BoardClearing::Schedule> BoardClearing::schedule(const QString &mode, int trPeriodSeconds)
{
    if (mode == QLatin1String("FT8"))
        return Schedule{15000, 11000};
    if (mode == QLatin1String("FT4"))
        return Schedule{7500, 5000};
    if (mode == QLatin1String("JT65") || mode == QLatin1String("JT9") || mode == QLatin1String("JT4"))
        return Schedule{60000, 48000};
    if (mode == QLatin1String("Q65") || mode == QLatin1String("FST4")) {
        // A period of a whole number of seconds that divides a day keeps every instant at the
        // same place of its period from one day to the next; anything else is not one of theirs.
        const qint64 period = trPeriodSeconds > 0 && 86400 % trPeriodSeconds == 0 ? trPeriodSeconds : 60;
        return Schedule{period * 1000, period * 600};
    }
    if (mode == QLatin1String("MSK144"))
        return Schedule{60000, 0};
    return std::nullopt;
}

std::optional<qint64> BoardClearing::shownPeriodStartMs(const QString &mode, qint64 utcMs) const
{
    const auto s = schedule(mode, m_periodSeconds);
    if (!s)
        return std::nullopt;
    return instantIndex(*s, utcMs) * s->periodMs;
}

bool BoardClearing::tick(const QString &mode)
{
    const Clock &clock = m_clock ? *m_clock : Clock::current();
    const qint64 nowMs = clock.nowUtc().toMSecsSinceEpoch();

    const auto s = schedule(mode, m_periodSeconds);
    const std::optional<qint64> previousMs = m_previousMs;
    m_previousMs = nowMs;
    if (!s)
        return false;

    // First tick, or the clock was set back: only a tick in the second that starts at a
    // clearing instant clears.
    if (!previousMs || *previousMs > nowMs)
        return nowMs - (instantIndex(*s, nowMs) * s->periodMs + s->offsetMs) < 1000;

    // An instant in (previous, now].
    return instantIndex(*s, nowMs) > instantIndex(*s, *previousMs);
}
