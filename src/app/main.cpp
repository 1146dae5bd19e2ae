#include "app/KelvoranApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer startup;
    startup.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvoran"));

    KelvoranApp kelvoran;
    kelvoran.createWindows();
    kelvoran.showMainWindow();

    // Start-up probe for the benchmark: report the time to the shown main window, then quit.
    if (qEnvironmentVariableIsSet("KELVORAN_STARTUP_PROBE")) {
        QTimer::singleShot(0, &app, [&] {
            std::printf("startup_ms %.3f\n", startup.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            QApplication::quit();
        });
    }
    return app.exec();
}
