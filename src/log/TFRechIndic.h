#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The callsign search: asks the log window to show every QSO with exactly the call typed.
// Shown with show(), never run as a modal loop; the log window closes it once the search ran.
class TFRechIndic : public QDialog {
    Q_OBJECT
public:
    explicit TFRechIndic(QWidget *parent = nullptr);

    void BRechercheClick();
    void reject() override; // Escape closes like the title bar's button

signals:
    void searchRequested(const QString &call);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *ERechIndic;
    QPushButton *BRecherche;
};
