#pragma once

#include "log/CurrentQso.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QsoSession;

// The QSO entry window: the call it will log, date, times, band, reports and locator of the
// session's QSO in progress, filled from WSJT-X's status messages and the decodes addressed to
// the operator, correctable by hand, written to the log by "Log QSO". A QSO set aside by the next station
// shows below with its own "Log" and "Drop"; the last QSO written is confirmed at the bottom.
class QsoEntryState;

class TFqso : public QWidget {
    Q_OBJECT
public:
    explicit TFqso(QsoSession &session, QWidget *parent = nullptr);
    ~TFqso() override;

    // The QSO shown here.
    const QsoEntryState &entryState() const;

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

    // Reads the QSO colours of the configuration again and applies them (at every show, and
    // after the preferences are saved).
    void FormShow();

    // The question about a second QSO with the same station that day, while it is open.
    QMessageBox *duplicateQuestion() const { return m_question; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void render();
    QList<QLineEdit *> valuePanels() const;
    void askSameDay(const QsoEntry &entry);

    QsoSession &m_session;
    QsoEntryState &m_state;
    QPointer<QMessageBox> m_question;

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
