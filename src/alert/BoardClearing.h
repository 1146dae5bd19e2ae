#pragma once

#include <QList>
#include <QString>
#include <optional>

class Clock;

// When the one-second timer wipes the alert board: just before the decodes of the period that
// is ending arrive. FT8 at seconds 11, 26, 41 and 56 (its first decoding pass starts 11.8 s into
// the 15-s period), JT65 and JT9 at second 48; any other mode never.
//
// The board is cleared when the start of a clearing second has been passed since the previous
// tick, so a tick that comes late (a busy second, a suspended machine) still clears once, and a
// second tick inside the same second does not wipe tiles that arrived in between.
class BoardClearing {
public:
    // Without a clock the program's current clock is read at every tick.
    explicit BoardClearing(const Clock *clock = nullptr) : m_clock(clock) {}

    // One timer tick with the mode shown in the contact window; true when the board must be
    // cleared now.
    bool tick(const QString &mode);

    // The second of the last tick, two digits, for the main window's second label.
    QString secondText() const { return m_secondText; }

    static QList<int> clearSeconds(const QString &mode);

    // Forget the previous tick (the next tick clears only when it falls in a clearing second).
    void restart() { m_previousMs.reset(); }

private:
    const Clock *m_clock;
    std::optional<qint64> m_previousMs;
    QString m_secondText;
};
