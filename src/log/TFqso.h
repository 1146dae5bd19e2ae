#pragma once

#include "alert/DecodeText.h"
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
class TFqso : public QWidget, public AnswerTarget {
    Q_OBJECT
public:
    struct Links {
        // The log window's closing step (TLog::FormClose) and its reload (TLog::BLogEntierClick).
        std::function<void()> logClosingStep;
        std::function<void()> logReload;
        // The CQ and ITU zones shown in the contact window (PContactWAZ, PContactITU).
        std::function<QString()> contactWaz;
        std::function<QString()> contactItu;
        CurrentQso *qso = nullptr; // nullptr: CurrentQso::program()
    };

    explicit TFqso(Links links, QWidget *parent = nullptr);
    ~TFqso() override;

    QGroupBox *GroupBox1;
    QLabel *PContactDateQso, *PContactTimeOn, *PContactTimeOff, *PContactBande, *PContactRstS, *PContactRstR,
        *PContactLocator;
    QLabel *LDate, *LTimeOn, *LTimeOff, *LBande, *LRstS, *LRstR, *LLocator;
    QLineEdit *EContactDateQsoExport, *EContactIndicatif; // never shown
    QToolButton *BRAZ, *BHeureMan, *BLogEnter, *BQuitter;

    // The main window's own connection for the insert (SQLite3ConnAlertLog).
    LogConnection &SQLite3ConnAlertLog() { return *m_alertLog; }

    void BHeureManClick();
    void BRAZClick() { ResetQsoEntry(); }
    // Throws KelvoranError when the QSO cannot be written; the window keeps its values then.
    void BLogEnterClick();
    void ResetQsoEntry();

    // A decode addressed to the operator: its caller becomes the call of the QSO (a new call
    // starts it), then the third word is read.
    void answerToMe(const QString &call, const QString &third);
    // The contact window's update while the station transmits.
    void fillFromContact(const ContactEffects &effects);

    // AnswerTarget
    QString locator() const override;
    void setLocator(const QString &locator) override;
    void setReportReceived(const QString &report) override;
    void lookupHeardLocator(const QString &call) override;
    void setTimeOff(const QString &hhnn) override;
    void enableLogButton() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void startQso();
    QList<QLabel *> valuePanels() const;

    Links m_links;
    CurrentQso &m_qso;
    std::unique_ptr<LogConnection> m_alertLog;
};
