#pragma once

#include "macro/MacroTexts.h"

#include <QWidget>
#include <array>
#include <functional>

class QsoSession;
class QFrame;
class QLineEdit;
class QPushButton;

// The macro window: a pad of buttons that send short free texts to WSJT-X, and the editors of
// the fourteen texts kept in "init/macro.ini". The DX call and the station's name are the
// session's: those of the station now in contact.
class TFMacro : public QWidget {
    Q_OBJECT
public:
    // What the buttons ask of WSJT-X; each throws when it cannot be sent (shown in this window).
    struct Actions {
        std::function<void(const QString &text)> sendFreeText; // WsjtxLink::sentToWsjtxFreeText
        std::function<void()> haltTx;                          // WsjtxLink::haltTx: WSJT-X stops transmitting
    };

    TFMacro(const QsoSession &session, Actions actions, QWidget *parent = nullptr);

    const macro::MacroSet &macroTexts() const { return m_texts; }
    void BoutonCaption();

    void BRRR73Click();
    void BTUname73Click();
    void MacroButtonClick(int index); // 0 = BRIG1, 1 = BRIG2, 2.. = BFree1..
    void BFreeTextClick();
    void BValiderClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void arrangePanels();
    QPushButton *macroButton(int index) const;
    // Sends a text FT8 can send as it is; any other is refused with the reason.
    void send(const QString &text);
    void refuse(const QString &message);
    // The captions of BRRR73 and BTUname73 follow the station in contact.
    void showDxCall(const QString &call);
    void showContactName();

    const QsoSession &m_session;
    Actions m_actions;
    macro::MacroSet m_texts;

    QFrame *Panel2; // the button pad
    QFrame *Panel3; // the editors
    QPushButton *BRRR73, *BTUname73, *BFreeText, *BRIG1, *BRIG2, *BHaltTx;
    std::array<QPushButton *, 12> BFree; // BFree1 .. BFree12
    QLineEdit *Edit2, *Edit3;
    std::array<QLineEdit *, macro::MacroCount> Editors; // Edit4 .. Edit17
    QPushButton *BValider;
};
