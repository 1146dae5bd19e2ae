#include "app/KelvoranApp.h"
#include "app/KelvoranApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QElapsedTimer startup;
    startup.start();
    // The web views' engine refuses to start its sandbox as root.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    KelvoranApplication app(argc, argv);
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
