#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <map>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class StatusLed;

// The main window: menu, status bar with the CQ-only box and the two LEDs, the one-second
// timer, and the surface on which the alert board places its tiles.
class TFKelvoran : public QMainWindow {
    Q_OBJECT
public:
    explicit TFKelvoran(QWidget *parent = nullptr);
    ~TFKelvoran() override;

    enum StartupFlag { ContactOn, QsoOn, LogOn, InfoOn, RecapOn, MacroOn, StartupFlagCount };

    QString ownCallsign() const { return m_ownCallsign; }
    void setOwnCallsign(const QString &call) { m_ownCallsign = call; }
    bool startupFlag(StartupFlag flag) const { return m_startupFlags[flag]; }
    QWidget *board() const { return m_board; }

    // Menu items do nothing until the window they open exists; an unwired item stays disabled.
    // The item is named as in the menu's design ("MenuLog").
    void setMenuHandler(const QString &itemName, std::function<void()> handler);
    // Windows shown together with the main window at start-up, keyed by their flag.
    void setStartupWindow(StartupFlag flag, QWidget *window);
    // Called at every tick of Timer1 with the current UTC time (the board clearing).
    void setTickHandler(std::function<void()> handler) { m_tickHandler = std::move(handler); }
    // Called when the main window closes (close button or Quit), after its geometry is stored:
    // closes the program's other windows and ends the program. False keeps the program running
    // (a window could not keep what it holds).
    void setQuitHandler(std::function<bool()> handler) { m_quitHandler = std::move(handler); }

    void showHint(const QString &hint);
    // A lasting line at the right of the status bar: what is wrong now (red), or nothing.
    void showProblem(const QString &problem);
    // The status bar's first panel: the hint of the control that has the focus.
    void showFocusHint(const QString &hint);

    // "Only CQ and my Call": the board shows only CQs and the calls to the operator.
    bool onlyCQ() const;

    // LEDs, driven by the UDP listener. SLedEcoute is green while WSJT-X is heard and turns red
    // at the first tick after ListenSilenceMs without a datagram (WSJT-X's heartbeat comes every 15 s).
    // SLedTransmit is grey while WSJT-X is not heard, else red while it transmits, green otherwise.
    static constexpr int ListenSilenceMs = 30000;
    void setListening();              // a datagram of WSJT-X: SLedEcoute green
    void setTransmitting(bool on);    // WSJT-X's status: transmitting or not

public slots:
    void Timer1Timer();
    // The board's rows need this height: the window grows to show them, as far as the screen
    // allows (it never shrinks by itself).
    void fitBoardHeight(int height);

signals:
    void onlyCQToggled(bool on);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenu();
    void buildStatusArea();
    void FormCreate();
    void FormShow();
    void FormClose();
    void loadCaptions();
    void showTransmitLed();

    QWidget *m_board;
    QString m_ownCallsign;
    std::array<bool, StartupFlagCount> m_startupFlags{};
    std::array<QWidget *, StartupFlagCount> m_startupWindows{};
    std::map<QAction *, std::function<void()>> m_handlers;
    std::function<void()> m_tickHandler;
    std::function<bool()> m_quitHandler;
    bool m_shownOnce = false;
    QDateTime m_lastHeard; // when SLedEcoute last turned or stayed green
    bool m_transmitting = false;

    // Menu
    QMenu *MenuApplication, *MenuCluster, *MenuHamQTH, *MenuTrafic, *MenuStats, *MenuStatsDXCC, *MenuDivers,
        *MenuAide;
    QAction *MenuPreference, *MenuImpression, *MenuIQuitter, *MenuHamspots, *MenuHamQTHCluster,
        *MenuHamQTHInfo, *MenuContact, *MenuQso, *MenuLog, *MenuMacro, *MenuLocCarte, *MenuStatsGen,
        *MenuStatsDXCCRec, *MenuStatsDXCCJT65, *MenuStatsDXCCJT9, *MenuStatsDXCCFT8, *MenuStatsDXCCFT4, *MenuStatsLoc,
        *MenuStatsWAS, *MenuStatsWAZ, *MenuUDP, *MenuItemAide, *MenuRacc, *MenuApropos;
    QAction *MenuMajRef = nullptr; // "Update reference data"

    QToolBar *ToolBar1;
    QStatusBar *StatusBar1;
    QLabel *StatusPanel; // the status bar's first panel
    QLabel *LProblem;
    QCheckBox *CBOnlyCQ;
    StatusLed *SLedEcoute;
    StatusLed *SLedTransmit;
    QLabel *Label1;
    QTimer *Timer1;
};
