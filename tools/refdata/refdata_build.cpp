// The generator's builder: the same code the program runs for "Update reference data".
//   kelvoran_refdata tables CTY.CSV CTY.DAT|- NAMES-FR.TSV PREFIXES CONTREES
//   kelvoran_refdata callsigns LOTW EQSL STATES|- CALLSIGNS.TXT
// Notes go to standard error; a malformed input stops it with its reason and writes nothing.
#include "refdata/RefDataBuild.h"
#include "settings/KelvoranError.h"
#include "settings/SafeFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// A path of "-" gives empty data, which is how the inputs marked "|-" in the usage text are left
// out. An unreadable file throws, and main() turns that into exit code 1.
QByteArray readFile(const QString &path)
{
    if (path == QLatin1String("-"))
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KelvoranError(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// Exit code 2 marks wrong arguments, as opposed to 1 for a failed build.
int usage()
{
    std::fprintf(stderr, "usage: kelvoran_refdata tables CTY.CSV CTY.DAT|- NAMES-FR.TSV PREFIXES CONTREES\n"
                         "       kelvoran_refdata callsigns LOTW EQSL STATES|- CALLSIGNS.TXT\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        // Seven arguments are the program name, the command and five paths.
        if (args.size() == 7 && args[1] == QLatin1String("tables")) {
            // The three inputs are read before anything is written, so an unreadable one leaves
            // both output files as they were.
            RefData::CountryInput input{readFile(args[2]), readFile(args[3]), readFile(args[4]), true};
            const RefData::EntityTables tables = RefData::BuildEntityTables(input);
            for (const QString &note : tables.notes)
                std::fprintf(stderr, "note: %s\n", qPrintable(note));
            // Both tables are complete in memory by now; an error in building them has already
            // thrown.
            WriteFileSafely(args[5], RefData::JoinLines(tables.prefixes));
            WriteFileSafely(args[6], RefData::JoinLines(tables.records));
            std::printf("%lld patterns, country file version %s\n", qlonglong(tables.prefixes.size()),
                        qPrintable(tables.version.toString(Qt::ISODate)));
            return 0;
        }
        if (args.size() == 6 && args[1] == QLatin1String("callsigns")) {
            // One map goes through the three readers in turn, and the output is made from it only
            // after the last of them has finished.
            RefData::CallsignMap calls;
            RefData::ReadLotwList(readFile(args[2]), calls);
            const QDate eqsl = RefData::ReadEqslList(readFile(args[3]), calls);
            RefData::ReadStatesList(readFile(args[4]), calls);
            WriteFileSafely(args[5], RefData::JoinLines(RefData::CallsignLines(calls)));
            std::printf("%lld calls, eQSL list of %s\n", qlonglong(calls.size()), qPrintable(eqsl.toString(Qt::ISODate)));
            return 0;
        }
    } catch (const KelvoranError &e) {
        std::fprintf(stderr, "kelvoran_refdata: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Reached when the command is unknown or has the wrong number of arguments.
    return usage();
}
