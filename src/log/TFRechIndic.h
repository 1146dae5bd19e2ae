#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// How the call typed in the search window is matched against the log's calls.
enum class CallMatch { Exact, Beginning, Part };

// The callsign search: asks the log window to show every QSO whose call is the one typed, begins
// with it, or contains it. Shown with show(), never run as a modal loop; the log window closes it
// once the search ran.
class TFRechIndic : public QDialog {
    Q_OBJECT
public:
    explicit TFRechIndic(QWidget *parent = nullptr);

    void BRechercheClick();
    void reject() override; // Escape closes like the title bar's button

signals:
    void searchRequested(const QString &call, CallMatch match);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *LRechIndic;
    QLineEdit *ERechIndic;
    QComboBox *CBRechMode; // exact call, beginning of a call, part of a call
    QPushButton *BRecherche;
};
