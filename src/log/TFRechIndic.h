#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TLog;

// The callsign search: shows in the log window every QSO with exactly the call typed.
// Shown with show(), never run as a modal loop.
class TFRechIndic : public QDialog {
    Q_OBJECT
public:
    explicit TFRechIndic(TLog *log);

    QLineEdit *ERechIndic;
    QPushButton *BRecherche;

    void BRechercheClick();
    void reject() override; // Escape closes like the title bar's button

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TLog *m_log;
};
