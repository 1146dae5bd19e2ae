#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

class AlertBoard;
class QMessageBox;
class QThread;
class QTranslator;
struct LogCheck;
class BoardView;
class LogTileCounts;
class OpenWindowFlags;
class ProgramReference;
class QsoSession;
class TContact;
class TFAide;
class TFCluster;
class TFHamQthInfo;
class TFKelvoran;
class TFMacro;
class TFPreference;
class TFRaccClav;
class TFLotw;
class TFRefData;
class TFReport;
class TFStatGenerales;
class TDMStats;
class TFUDP;
class TFweb;
class TFqso;
class TLog;
class TilePlanner;
class WorkedBefore;
class WsjtxLink;

// Every window reachable from another one.
struct AppWindows {
    QPointer<TFKelvoran> FKelvoran;
    QPointer<TContact> FContact;
    QPointer<TLog> FLog;
    QPointer<TFqso> Fqso;
    QPointer<TFUDP> FUDP;
    QPointer<TFMacro> FMacro;
    QPointer<TFRaccClav> FRaccClav;
    QPointer<TFPreference> FPreference; // the latest preferences window opened from the menu
    QPointer<TFHamQthInfo> FHamQthInfo;
    QPointer<TFweb> FWeb;         // the latest band pages window opened from the menu
    QPointer<TFCluster> FCluster; // the latest cluster window
    QPointer<TFAide> FAide;       // the latest help window
    QPointer<TFStatGenerales> FStatGenerales; // made at start-up, refreshed by the log window
    QPointer<TFReport> FReport;
    QPointer<TFRefData> FRefData; // "Update reference data", also run by the weekly schedule
    QPointer<TFLotw> FLotw;       // LoTW's download or upload under way or last shown
};

// Owns the long-lived windows and the alert board, creates them in the start-up order and
// wires the main menu.
class KelvoranApp : public QObject {
    Q_OBJECT
public:
    KelvoranApp();
    ~KelvoranApp() override;

    void createWindows();
    void showMainWindow();
    AppWindows &windows() { return m_windows; }
    // A second start of the program: the main window comes to the front and says why.
    void bringToFront();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A warning the operator sees once per run for each kind of trouble (non-modal).
    void tellOnce(const QString &what, const QString &message);
    void addMissingLogIndexes(const QString &path);
    void startLogCheck(const QString &path);
    void installQtTranslations();
    void logChecked(const LogCheck &check);
    // The log is checked again in a while (busy, or its disk full), once however often asked.
    void scheduleLogRecheck(const QString &path);
    void createContactWindow();
    void createLogWindow();
    // The LoTW window (made when missing), shown: downloads the confirmations or uploads.
    void lotwWindow(bool upload);
    void createHamQthWindow();
    void createQsoWindow();
    void createUdpWindow();
    // Reads the Network preferences and applies them to the link: where it listens (listening
    // anew only when that changed), forwarding, highlighting. At start the problems wait for
    // the main window; later they are shown at once.
    void applyNetworkSettings(bool atStart);
    void showNotice(const QString &message);
    void createMacroWindow();
    void connectAlertBoard();
    void tellBoardItsState();
    void wireMenu();
    void createStatsWindows();
    void wireWindows();
    void createRefDataWindow();
    // Starts the reference data update when the weekly schedule is on and a week has passed.
    void checkReferenceSchedule();
    bool quitProgram();
    void applySavedSettings();
    void logUnreadable(const QString &error);
    void showListeningState();
    QString lastingProblems() const;

    static constexpr int kLogRecheckMs = 10000;

    AppWindows m_windows;
    std::unique_ptr<QTranslator> m_qtTranslator;
    std::unique_ptr<QTranslator> m_keychainTranslator;
    std::unique_ptr<QThread> m_logCheck; // the log's start-up check, away from the GUI thread
    bool m_logRecheckPending = false;
    bool m_logPassingTrouble = false; // busy or its disk full: told when it is usable again
    QStringList m_startProblems;
    QSet<QString> m_told;
    QPointer<QMessageBox> m_secondStartBox;
    QString m_lastLogError;
    QString m_lastingProblem; // the status bar's problem line between periods
    QString m_portProblem;    // the port WSJT-X sends to is taken (status bar and board)
    bool m_wsjtxHeard = false; // on the port listened to now: the board's waiting line is gone
    int m_skippedDecodes = 0; // lost in this period: they came faster than they could be read
    QString m_startLanguage; // the windows' captions are in this language until the next start
    std::unique_ptr<QsoSession> m_session; // the QSO in progress; the windows of the QSO show it
    std::unique_ptr<WsjtxLink> m_link; // the sockets to WSJT-X; the UDP window shows its log
    bool m_highlightInWsjtx = false;   // [Network] Highlight
    OpenWindowFlags *m_openWindows = nullptr; // the start-up flags follow the windows opened and closed

    // From a decode to a tile: reference data, counts, the plan and its drawing.
    struct AlertParts {
        std::unique_ptr<ProgramReference> reference;
        std::unique_ptr<WorkedBefore> worked;
        std::unique_ptr<LogTileCounts> counts;
        std::unique_ptr<TilePlanner> planner;
        std::unique_ptr<BoardView> view;
        std::unique_ptr<AlertBoard> board;
    };
    AlertParts m_alert;
    std::unique_ptr<TDMStats> m_stats; // the award statistics' counts, for every window and report

public:
    WsjtxLink *link() const { return m_link.get(); }
    QsoSession *session() const { return m_session.get(); }
    AlertBoard *alertBoard() const { return m_alert.board.get(); }
    BoardView *boardView() const { return m_alert.view.get(); }
};
