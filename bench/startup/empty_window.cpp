// The yardstick of the start-up bench: an empty Qt main window, with the program's start-up probe
// (with KELVORAN_STARTUP_PROBE set, it prints the time to the window painted and quits).
#include "app/StartupProbe.h"

#include <QApplication>
#include <QMainWindow>
#include <memory>

int main(int argc, char *argv[])
{
    QElapsedTimer startup;
    startup.start();
    QApplication app(argc, argv);
    std::unique_ptr<StartupProbe> probe;
    if (qEnvironmentVariableIsSet("KELVORAN_STARTUP_PROBE"))
        probe = std::make_unique<StartupProbe>(startup);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
