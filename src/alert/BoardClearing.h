#pragma once

#include <QList>
#include <QString>
#include <optional>

class Clock;

// When the one-second timer wipes the alert board: just before the decodes of the period that
// is ending arrive, on each mode's own period.
// - FT8: 15-s periods, at seconds 11, 26, 41 and 56 (its first decoding pass starts 11.8 s in).
// - FT4: 7.5-s periods, 5 s into each (its decoding starts about 6 s in).
// - JT65, JT9 and JT4: once a minute, at second 48.
// - Q65 and FST4: on the T/R period the status message carries (60 s when it carries none),
//   at 60% of it, before the shortest of their transmissions ends.
// - MSK144 decodes all through its periods: the board is wiped at every minute's start, so
//   that it never holds more than a minute of them.
// Any other mode never.
//
// The board is cleared when a clearing instant has been passed since the previous tick, so a
// tick that comes late (a busy second, a suspended machine) still clears once, and a second
// tick inside the same second does not wipe tiles that arrived in between.
class BoardClearing {
public:
    // Without a clock the program's current clock is read at every tick.
    explicit BoardClearing(const Clock *clock = nullptr) : m_clock(clock) {}

    // Clearing instants: every periodMs, offsetMs after the start of each period (periods are
    // counted from midnight UTC).
    struct Schedule {
        qint64 periodMs = 0;
        qint64 offsetMs = 0;
        bool operator==(const Schedule &) const = default;
    };
    // The schedule of a mode name as the status message gives it; `trPeriodSeconds` is the
    // status message's T/R period (0 when it carries none). Nothing for modes never cleared.
    static std::optional<Schedule> schedule(const QString &mode, int trPeriodSeconds = 0);

    // One timer tick with the mode shown in the contact window; true when the board must be
    // cleared now.
    bool tick(const QString &mode);

    // The T/R period of the last status message, in seconds (0: none).
    void setPeriodSeconds(int seconds) { m_periodSeconds = seconds; }
    int periodSeconds() const { return m_periodSeconds; }

    // The start (ms since the epoch) of the period whose decodes the board shows at `utcMs`:
    // the period the last clearing made room for. Nothing for a mode never cleared.
    std::optional<qint64> shownPeriodStartMs(const QString &mode, qint64 utcMs) const;

    // Forget the previous tick (the next tick clears only when it falls in a clearing second).
    void restart() { m_previousMs.reset(); }

private:
    const Clock *m_clock;
    std::optional<qint64> m_previousMs;
    int m_periodSeconds = 0;
};
