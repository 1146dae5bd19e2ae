#include "app/KelvoranApp.h"
#include "app/KelvoranApplication.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/SingleInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QMessageBox>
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
    AppPaths::setBaseDirFromArguments(QApplication::arguments());
    // The desktop entry installed by the run command, and its icon for every window.
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvoran"));
    QApplication::setWindowIcon(QIcon(AppPaths::file(QLatin1String(AppPaths::Icon))));

    // One copy per program folder: a second start brings the running one to the front.
    SingleInstance instance(AppPaths::baseDir());
    switch (instance.claim()) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::Raised:
        std::fprintf(stderr, "%s\n", qPrintable(Captions(QStringLiteral("Program")).text(QStringLiteral("AlreadyRunning"))
                                                    .arg(AppPaths::baseDir())));
        return 0;
    case SingleInstance::Outcome::NoAnswer: {
        const QString message = Captions(QStringLiteral("Program"))
                                    .text(QStringLiteral("RunningNoAnswer"))
                                    .arg(AppPaths::baseDir())
                                    .arg(instance.ownerPid());
        std::fprintf(stderr, "%s\n", qPrintable(message));
        QMessageBox::warning(nullptr, QStringLiteral("Kelvoran"), message);
        return 1;
    }
    }

    KelvoranApp kelvoran;
    QObject::connect(&instance, &SingleInstance::raiseRequested, &kelvoran, &KelvoranApp::bringToFront);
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
