#pragma once

#include "macro/MacroTexts.h"

#include <QWidget>
#include <array>
#include <functional>

class QFrame;
class QLineEdit;
class QPushButton;

// The macro window: a pad of buttons that send short free texts to WSJT-X, and the editors of
// the fourteen texts kept in "init/macro.ini".
class TFMacro : public QWidget {
    Q_OBJECT
public:
    struct Links {
        std::function<void(const QString &)> sendFreeText; // TFUDP::sentToWsjtxFreeText
        std::function<QString()> contactCall;                // caption of PContactIndicatif
        std::function<QString()> hamqthName;                 // caption of PPrenom
        std::function<void()> haltTx;                        // WsjtxLink::haltTx: WSJT-X stops transmitting
    };

    explicit TFMacro(Links links, QWidget *parent = nullptr);

    const macro::MacroSet &macroTexts() const { return m_texts; }
    void BoutonCaption();
    // The HamQTH window names the station: "TU <name> 73".
    void setBTUname73Caption(const QString &caption);

    void BRRR73Click();
    void BTUname73Click();
    void MacroButtonClick(int index); // 0 = BRIG1, 1 = BRIG2, 2.. = BFree1..
    void BFreeTextClick();
    void BValiderClick();

public slots:
    // The caption of BRRR73 follows the contact window's DX call.
    void setRrr73Caption(const QString &caption);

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

    Links m_links;
    macro::MacroSet m_texts;

    QFrame *Panel2; // the button pad
    QFrame *Panel3; // the editors
    QPushButton *BRRR73, *BTUname73, *BFreeText, *BRIG1, *BRIG2, *BHaltTx;
    std::array<QPushButton *, 12> BFree; // BFree1 .. BFree12
    QLineEdit *Edit2, *Edit3;
    std::array<QLineEdit *, macro::MacroCount> Editors; // Edit4 .. Edit17
    QPushButton *BValider;
};
