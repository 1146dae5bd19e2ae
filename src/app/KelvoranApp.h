#pragma once

#include <QObject>
#include <QPointer>

class TFKelvoran;
class TFRaccClav;
class TFPreference;
class TLog;
class TFUDP;
class TFMacro;

// Owns the long-lived windows, creates them in the start-up order and wires the main menu.
// Every window reachable from another one is listed here.
struct AppWindows {
    QPointer<TFKelvoran> FKelvoran;
    QPointer<TLog> FLog;
    QPointer<TFUDP> FUDP;
    QPointer<TFMacro> FMacro;
    QPointer<TFRaccClav> FRaccClav;
    QPointer<TFPreference> FPreference; // the latest preferences window opened from the menu
};

class KelvoranApp : public QObject {
    Q_OBJECT
public:
    KelvoranApp();
    ~KelvoranApp() override;

    void createWindows();
    void showMainWindow();
    AppWindows &windows() { return m_windows; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wireMenu();

    AppWindows m_windows;
};
