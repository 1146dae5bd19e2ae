#pragma once

#include "alert/BoardClearing.h"
#include "alert/TilePlan.h"
#include "log/AnswerToMe.h"
#include "wsjtx/WsjtxReceiver.h"

#include <QObject>
#include <functional>

// The alert board without its widgets: every decode the listener hands over goes through the
// filter to a tile description, and the one-second timer decides when the board is wiped. The
// board is told what it needs (own call, CQ-only, frequency, mode) when that changes and reads
// no window; the drawing listens to tileReady and cleared.
//
// A decode either completes or leaves nothing: the description is worked out, the heard-locator
// line appended and the QSO session told before tileReady, so a failure at any of these
// steps draws nothing and leaves the tile cursor where it was. Those steps are direct calls
// because their failures go back to the listener (the UDP window's "ERROR : " line).
class AlertBoard : public QObject, public wsjtx::DecodeReceiver {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QString()> languageCode; // LanguageCode()
        std::function<void(const QString &call, const QString &text)> appendHeardLocator;
    };

    AlertBoard(TilePlanner &planner, Hooks hooks, const Clock *clock = nullptr, QObject *parent = nullptr);

    // The decode hand-over of the UDP listener; failures are thrown to it (a call that matches no
    // prefix is none: it makes no tile and nothing is thrown, unless it calls the operator). A decode WSJT-X sends
    // again (not new: the answer to a Replay) makes a tile only when it belongs to the period the
    // board shows.
    void decodeReceived(const wsjtx::DecodeMessage &decode) override;
    // The same for a mode character and message text.
    void handleDecode(const QString &modeCode, const QString &message);

    // The main window's one-second tick: clears the board at the period boundaries of the
    // current contact's mode.
    void Timer1Timer();

    // Who takes the decodes addressed to the operator (the QSO session); none: nobody.
    void setAnswerReceiver(AnswerReceiver *receiver) { m_answers = receiver; }

    // The board's state, told by the windows and the listener.
    void setStationCall(const QString &call) { m_stationCall = call; } // the operator's own call
    void setOnlyCQ(bool on) { m_onlyCQ = on; }                         // the main window's CBOnlyCQ
    void setFrequency(quint64 hertz) { m_frequency = hertz; }          // the current dial frequency
    void setMode(const QString &mode) { m_mode = mode; }               // the current contact's mode
    // The T/R period of the last status message, seconds (0: none); Q65 and FST4 are cleared on it.
    void setPeriodSeconds(int seconds) { m_clearing.setPeriodSeconds(seconds); }
    QString stationCall() const { return m_stationCall; }
    bool onlyCQ() const { return m_onlyCQ; }
    quint64 frequency() const { return m_frequency; }
    QString mode() const { return m_mode; }

signals:
    // A tile is complete with its side effects done: draw it.
    void tileReady(const TilePlan &plan);
    // The period ended: wipe the tiles and the UDP log.
    void cleared();

private:
    bool inShownPeriod(quint32 msecsSinceMidnight) const;
    void Decodage(const QString &first, const QString &call, const QString &mode, const QString &third);

    TilePlanner &m_planner;
    Hooks m_hooks;
    AnswerReceiver *m_answers = nullptr;
    const Clock *m_clock;
    BoardClearing m_clearing;
    QString m_stationCall;
    bool m_onlyCQ = false;
    quint64 m_frequency = 0;
    QString m_mode;
    QString m_decodeText; // the message of the decode being handled
};
