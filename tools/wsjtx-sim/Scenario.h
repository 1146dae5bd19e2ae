#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A simulator scenario: the dial frequency, the mode and, per receive period, the decodes
// WSJT-X would report and optionally the operator's state (a status message).
//
// Text format, one item per line, '#' starts a comment:
//   dial 14074000            dial frequency in Hz
//   mode FT8                 FT8 (15 s periods), FT4 (7.5 s), JT65 or JT9 (60 s periods)
//   period                   starts the next receive period
//   status KEY=VALUE ...     the operator's state, sent at the start of the period;
//                            keys: dx, report, grid, tx (0/1), txenabled (0/1)
//   logged CALL GRID SENT RCVD   the operator logs a QSO in WSJT-X's dialog: a "QSO logged"
//                            message after the period's decodes (on two minutes ago, off now)
//   SNR DT DF MESSAGE...     one decode, e.g. "-12 0.3 1234 CQ DL1ABC JO62"
// In messages and status values, {CALL} stands for the operator's callsign.
struct ScenarioDecode {
    int snr = 0;
    double dt = 0;
    int df = 0;
    QString message;
};

struct ScenarioStatus {
    bool present = false;
    QString dxCall, report, dxGrid;
    bool transmitting = false;
    bool txEnabled = false;
};

struct ScenarioLogged {
    QString call, grid, reportSent, reportReceived;
};

struct ScenarioPeriod {
    ScenarioStatus status;
    std::vector<ScenarioDecode> decodes;
    std::vector<ScenarioLogged> logged;
};

struct Scenario {
    quint64 dial = 14074000;
    QString mode = QStringLiteral("FT8");
    std::vector<ScenarioPeriod> periods;

    QString modeCharacter() const; // "~", "+", "#" or "@"
    int periodMs() const;          // 15000, 7500 or 60000
    int decodeSecond() const;      // when the decodes of a period are sent, ms into it
    // The start (ms since the epoch) of the period whose decodes are sent next, at `nowMs`: the
    // period in progress while its decodes are still to come, else the next one; never a period
    // already played (`lastPlayedStart`, -1 for none), even when a timer fires a little early.
    qint64 nextPeriodStart(qint64 nowMs, qint64 lastPlayedStart) const;
};

// Throws std::runtime_error with the line number on a malformed line.
Scenario parseScenario(const QString &text, const QString &ownCall);
Scenario loadScenario(const QString &path, const QString &ownCall);
