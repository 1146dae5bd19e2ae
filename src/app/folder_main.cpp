// kelvoran_folder SHIPPED FOLDER: lays the shipped data tree SHIPPED into the program folder
// FOLDER, or refreshes it after an update, and never touches the operator's files there (see
// settings/ProgramFolder.h). The install into one folder and the package's starter both run it.
#include "settings/ProgramFolder.h"
#include "settings/SafeFile.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool quiet = false;
    QStringList dirs;
    for (const QString &arg : args.mid(1)) {
        if (arg == QLatin1String("--quiet"))
            quiet = true;
        else
            dirs << arg;
    }
    if (dirs.size() != 2) {
        std::fprintf(stderr, "usage: kelvoran_folder [--quiet] SHIPPED FOLDER\n");
        return 2;
    }
    ProgramFolder folder(dirs.at(0), dirs.at(1));
    try {
        folder.lay();
    } catch (const FileWriteError &error) {
        // The file and the system's reason: the starter hands them to the program, which says
        // them in the operator's language.
        std::fprintf(stderr, "%s: %s\n", qPrintable(error.path()), qPrintable(error.reason()));
        return 1;
    }
    if (!quiet) {
        for (const QString &note : folder.notes())
            std::printf("-- %s\n", qPrintable(note));
    }
    return 0;
}
