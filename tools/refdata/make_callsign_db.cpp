// Builds the callsign database (table data(call, state, lotw, eqsl, lotw_date), indexed on
// call) from its text source: one "CALL;STATE;LOTW;EQSL[;LOTW-DATE]" line per call. Written to a
// temporary file and renamed, so a failed build never leaves a half-filled database behind.
#include "refdata/RefDataBuild.h"
#include "settings/KelvoranError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

static int fail(const QString &text)
{
    std::fprintf(stderr, "make_callsign_db: %s\n", qPrintable(text));
    return 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: make_callsign_db SOURCE.txt OUTPUT.sqlite"));
    const QString source = args.at(1);
    const QString output = args.at(2);
    const QString temporary = output + QStringLiteral(".part");

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source));
    QDir().mkpath(QFileInfo(output).path());
    QFile::remove(temporary);
    try {
        const RefData::CallsignMap calls = RefData::ParseCallsignLines(in.readAll());
        RefData::WriteCallsignDb(temporary, calls);
        QFile::remove(output);
        if (!QFile::rename(temporary, output))
            return fail(QStringLiteral("cannot write %1").arg(output));
        std::printf("callsign database: %lld calls in %s\n", qlonglong(calls.size()), qPrintable(output));
    } catch (const KelvoranError &e) {
        QFile::remove(temporary);
        return fail(QStringLiteral("%1: %2").arg(source, e.message()));
    }
    return 0;
}
