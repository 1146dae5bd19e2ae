#include "app/KelvoranApp.h"
#include "app/KelvoranApplication.h"
#include "app/StartupProbe.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/SingleInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QElapsedTimer startup;
    startup.start();
    // No OpenGL here: the web pages are drawn by the web page helper (kelvoran-web), which alone
    // sets up the web engine and its shared OpenGL context when a window showing pages opens.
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

    // Start-up probe for the benchmark: report the time to the main window painted, then quit.
    std::unique_ptr<StartupProbe> probe;
    if (qEnvironmentVariableIsSet("KELVORAN_STARTUP_PROBE"))
        probe = std::make_unique<StartupProbe>(startup);
    KelvoranApp kelvoran;
    QObject::connect(&instance, &SingleInstance::raiseRequested, &kelvoran, &KelvoranApp::bringToFront);
    kelvoran.createWindows();
    kelvoran.showMainWindow();

    return app.exec();
}
