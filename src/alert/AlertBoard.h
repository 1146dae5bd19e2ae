#pragma once

#include "alert/BoardClearing.h"
#include "alert/DecodeText.h"
#include "alert/TilePlan.h"
#include "wsjtx/WsjtxReceiver.h"

#include <functional>

// The alert board without its widgets: every decode the listener hands over goes through the
// filter to a tile description, and the one-second timer decides when the board is wiped. The
// main window supplies what it shows and owns (the hooks) and draws the descriptions.
//
// A decode either completes or leaves nothing: the description is worked out, the heard-locator
// line appended and the QSO entry window updated before the tile is drawn, so a failure at any
// of these steps draws nothing and leaves the tile cursor where it was.
class AlertBoard : public wsjtx::DecodeReceiver {
public:
    struct Hooks {
        std::function<bool()> onlyCQ;            // the main window's CBOnlyCQ is ticked
        std::function<QString()> stationCall;    // the operator's own call
        std::function<QString()> frequency;      // the contact window's frequency text ("14.074")
        std::function<QString()> languageCode;   // LanguageCode()
        std::function<void(const QString &call, const QString &text)> appendHeardLocator;
        // A decode addressed to the operator: the QSO entry window takes the call and reads the
        // third word (ParseAnswerToMe).
        std::function<void(const QString &call, const QString &third)> answerToMe;
        std::function<void(const TilePlan &)> draw;
        // ClearBoard and the UDP log's clearing.
        std::function<void()> clear;
    };

    AlertBoard(TilePlanner &planner, Hooks hooks, const Clock *clock = nullptr);

    // The decode hand-over of the UDP listener; failures are thrown to it.
    void decodeReceived(const wsjtx::DecodeMessage &decode) override;
    // The same for a mode character and message text.
    void handleDecode(const QString &modeCode, const QString &message, int snr);

    // Timer1Timer with the mode shown in the contact window; returns the second for Label1.
    QString Timer1Timer(const QString &contactMode);

    int TileLeft() const { return m_filter.TileLeft(); }

private:
    void Decodage(const QString &first, const QString &call, const QString &mode, const QString &third, int left);

    TilePlanner &m_planner;
    Hooks m_hooks;
    DecodeFilter m_filter;
    BoardClearing m_clearing;
};
