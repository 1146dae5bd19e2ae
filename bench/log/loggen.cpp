// Writes a realistic log for trying the program and its benchmarks:
//   kelvoran_loggen OUTPUT.sqlite [QSOS=100000] [DATA_DIR]
#include "LogGenerator.h"

#include "settings/KelvoranError.h"

#include <QCoreApplication>
#include <cstdio>

// The exit code tells the outcome: 2 when the output path is missing, 1 when generateLog throws a
// KelvoranError, whose message goes to stderr, and 0 once the log is written.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kelvoran_loggen OUTPUT.sqlite [QSOS] [DATA_DIR]\n");
        return 2;
    }
    // toInt gives 0, not the default, for an argument that is not a number.
    const int qsos = args.size() > 2 ? args[2].toInt() : 100000;
    const QString data = args.size() > 3 ? args[3] : QStringLiteral(KELVORAN_SOURCE_DIR "/data");
    try {
        const int entities = generateLog(args[1], qsos, data);
        std::printf("%d QSOs over %d entities written to %s\n", qsos, entities, qPrintable(args[1]));
    } catch (const KelvoranError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
