#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// Shown at a start without the station's callsign: asks for the callsign and the locator
// (checked as the preferences check them) and says where WSJT-X is to send its messages.
class TFFirstStart : public QWidget {
    Q_OBJECT
public:
    explicit TFFirstStart(QWidget *parent = nullptr);

signals:
    // The callsign and locator are written to the configuration.
    void saved();

private:
    void save();

    QLineEdit *ECall, *ELocator;
    QLabel *LCallProblem, *LLocatorProblem, *LWsjtx;
    QPushButton *BSave, *BLater;
};
