#pragma once

#include "log/CurrentQso.h"

#include <QWidget>
#include <functional>
#include <memory>

class LogConnection;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
struct ContactEffects;

// The QSO entry window: date, times, band, reports and locator of the QSO in progress, filled
// from WSJT-X's status messages and the decodes addressed to the operator, written to the log
// by "Log QSO".
class QsoEntryState;

class TFqso : public QWidget {
    Q_OBJECT
public:
    struct Links {
        // The log window's closing step (TLog::FormClose, which throws when the log's pending
        // changes cannot be written) and its reload (TLog::BLogEntierClick).
        std::function<void()> logClosingStep;
        std::function<void()> logReload;
        // The CQ and ITU zones shown in the contact window (PContactWAZ, PContactITU).
        std::function<QString()> contactWaz;
        std::function<QString()> contactItu;
        CurrentQso *qso = nullptr; // nullptr: CurrentQso::program()
    };

    explicit TFqso(Links links, QWidget *parent = nullptr);
    ~TFqso() override;

    // The QSO shown here.
    const QsoEntryState &entryState() const { return *m_state; }

    // The main window's own connection for the insert (SQLite3ConnAlertLog).
    LogConnection &SQLite3ConnAlertLog() { return *m_alertLog; }

    void BHeureManClick();
    void BRAZClick() { ResetQsoEntry(); }
    // Throws KelvoranError when the QSO cannot be written; the window keeps its values then.
    void BLogEnterClick();
    void ResetQsoEntry();

public slots:
    // A decode addressed to the operator: its caller becomes the call of the QSO (a new call
    // starts it), then the third word is read.
    void answerToMe(const QString &call, const QString &third);
    // The contact window's update while the station transmits.
    void fillFromContact(const ContactEffects &effects);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void render();
    QList<QLabel *> valuePanels() const;

    Links m_links;
    CurrentQso &m_qso;
    std::unique_ptr<QsoEntryState> m_state;
    std::unique_ptr<LogConnection> m_alertLog;

    QGroupBox *GroupBox1;
    QLabel *PContactDateQso, *PContactTimeOn, *PContactTimeOff, *PContactBande, *PContactRstS, *PContactRstR,
        *PContactLocator;
    QLabel *LDate, *LTimeOn, *LTimeOff, *LBande, *LRstS, *LRstR, *LLocator;
    QLineEdit *EContactDateQsoExport, *EContactIndicatif; // never shown
    QToolButton *BRAZ, *BHeureMan, *BLogEnter, *BQuitter;
};
