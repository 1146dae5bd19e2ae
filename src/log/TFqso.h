#pragma once

#include "log/CurrentQso.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class ContactLookups;
class LogConnection;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
struct ContactEffects;
struct PeerLoggedQso;

// The QSO entry window: the call it will log, date, times, band, reports and locator of the QSO
// in progress, filled from WSJT-X's status messages and the decodes addressed to the operator,
// correctable by hand, written to the log by "Log QSO". A QSO set aside by the next station
// shows below with its own "Log" and "Drop"; the last QSO written is confirmed at the bottom.
class QsoEntryState;

class TFqso : public QWidget {
    Q_OBJECT
public:
    struct Links {
        // The log window's closing step (TLog::FormClose, which throws when the log's pending
        // changes cannot be written) and its reload (TLog::BLogEntierClick).
        std::function<void()> logClosingStep;
        std::function<void()> logReload;
        // Kept for the callers that pass them; the zones logged are those of the QSO's own call.
        std::function<QString()> contactWaz;
        std::function<QString()> contactItu;
        CurrentQso *qso = nullptr;          // nullptr: CurrentQso::program()
        ContactLookups *lookups = nullptr;  // nullptr: the program's files
        std::function<QString()> language;  // empty: LanguageCode()
        // Whether a QSO logged in WSJT-X goes into the log; empty: the preference.
        std::function<bool()> logFromWsjtx;
    };

    explicit TFqso(Links links, QWidget *parent = nullptr);
    ~TFqso() override;

    // The QSO shown here.
    const QsoEntryState &entryState() const { return *m_state; }

    // The main window's own connection for the insert (SQLite3ConnAlertLog).
    LogConnection &SQLite3ConnAlertLog() { return *m_alertLog; }

    void BHeureManClick();
    void BRAZClick() { ResetQsoEntry(); }
    // Writes the QSO, or first asks (without blocking) when the same call, band and mode are
    // already in the log that day. Throws KelvoranError when the QSO cannot be written; the
    // window keeps its values then.
    void BLogEnterClick();
    // The same for the oldest QSO set aside, and dropping it.
    void BLogPendingClick();
    void BDropPendingClick();
    void ResetQsoEntry();
    // Writes the QSOs logged in WSJT-X that the log could not take, oldest first, until one
    // fails again. Runs every RetryIntervalMs while one waits, before each "QSO logged" and
    // after "Log QSO".
    void retryAwaitingLog();
    static constexpr int RetryIntervalMs = 30000;

    // Reads the QSO colours of the configuration again and applies them (at every show, and
    // after the preferences are saved).
    void FormShow();

    // The question about a second QSO with the same station that day, while it is open.
    QMessageBox *duplicateQuestion() const { return m_question; }

public slots:
    // A decode addressed to the operator: its caller becomes the call of the QSO (a new call
    // starts it), then the third word is read.
    void answerToMe(const QString &call, const QString &third);
    // The contact window's update while the station transmits.
    void fillFromContact(const ContactEffects &effects);
    // A QSO logged in WSJT-X's own dialog: written unless the preference is off or the log
    // already holds it; its QSO here is done. One with values out of range is set aside for
    // the operator to check (and told in one line for the UDP window); one the log cannot take
    // is set aside and written when the log can take it. Failures are shown, never thrown.
    void loggedInWsjtx(const PeerLoggedQso &qso);

signals:
    // A QSO was written: "K1ABC 20m FT8 logged".
    void qsoWritten(const QString &line);
    // A line for the UDP window, in English as its other lines: a "QSO logged" refused.
    void udpLogLine(const QString &line);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void render();
    QList<QLineEdit *> valuePanels() const;
    void logEntry(const QsoEntry &entry);
    void writeEntry(const QsoEntry &entry);
    ContactLookups &lookups();
    QString language() const;

    Links m_links;
    CurrentQso &m_qso;
    std::unique_ptr<QsoEntryState> m_state;
    std::unique_ptr<LogConnection> m_alertLog;
    std::unique_ptr<ContactLookups> m_programLookups;
    QPointer<QMessageBox> m_question;
    QTimer *m_retryTimer;

    QGroupBox *GroupBox1;
    QLineEdit *PContactDateQso, *PContactTimeOn, *PContactTimeOff, *PContactBande, *PContactRstS, *PContactRstR,
        *PContactLocator;
    QLabel *LDate, *LTimeOn, *LTimeOff, *LBande, *LRstS, *LRstR, *LLocator, *LIndicatif;
    QLineEdit *EContactDateQsoExport; // never shown
    QLineEdit *EContactIndicatif;     // the call to be logged
    QWidget *PPending;
    QLabel *LPending;
    QToolButton *BLogPending, *BDropPending;
    QLabel *LStatus;
    QToolButton *BRAZ, *BHeureMan, *BLogEnter, *BQuitter;
};
