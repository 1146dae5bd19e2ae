// The first opening of a log without the program's indexes, on a copy of LOG.sqlite
// (kelvoran_loggen writes one without indexes), in one process and one run:
// - the program's build: the time until the indexes the windows read at once are there (what
//   the start waits for, behind the progress window), and until all are there (the rest is
//   added while the program works);
// - the same CREATE INDEX statements one after the other on a plain connection: what the start
//   waited for when every index was added before the windows.
// Wall time and the processor time of the whole process (the sort's helper thread included).
//   bench_index_build LOG.sqlite [RUNS=1]
#include "log/LogDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

namespace {
double processCpuS()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Figure {
    double startupWall = 0, wall = 0, cpu = 0;
    QString error;
};

QString freshCopy(const QString &source, const QString &copy)
{
    for (const QString &f : {copy, copy + "-wal", copy + "-shm"})
        QFile::remove(f);
    QFile::copy(source, copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

Figure programBuild(const QString &path)
{
    int startupMissing = 0;
    for (const QString &name : missingLogIndexes(path))
        startupMissing += isStartupLogIndex(name);
    Figure f;
    const double c0 = processCpuS();
    QElapsedTimer t;
    t.start();
    f.startupWall = startupMissing == 0 ? 0 : -1;
    f.error = addLogIndexes(path, [&](int done, int) {
        if (f.startupWall < 0 && done >= startupMissing)
            f.startupWall = t.nsecsElapsed() / 1e9;
    }, nullptr);
    f.wall = t.nsecsElapsed() / 1e9;
    f.cpu = processCpuS() - c0;
    return f;
}

Figure plainBuild(const QString &path, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    Figure f;
    const double c0 = processCpuS();
    QElapsedTimer t;
    t.start();
    for (const QString &sql : statements)
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            f.error = QString::fromUtf8(sqlite3_errmsg(db));
    f.wall = f.startupWall = t.nsecsElapsed() / 1e9;
    f.cpu = processCpuS() - c0;
    sqlite3_close_v2(db);
    return f;
}

// The definitions of the indexes a build added, from the built file.
QStringList definitions(const QString &built, const QStringList &names)
{
    QStringList out;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(built).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *q = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL", -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW)
        if (names.contains(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)))))
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 1)));
    sqlite3_finalize(q);
    sqlite3_close_v2(db);
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_index_build LOG.sqlite [RUNS]\n");
        return 2;
    }
    const int runs = args.size() > 2 ? args[2].toInt() : 1;
    const int missing = int(missingLogIndexes(args[1]).size());
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("log.sqlite"));
    std::printf("log %s: %d indexes missing\n", qPrintable(args[1]), missing);
    for (int i = 0; i < runs; ++i) {
        const Figure a = programBuild(freshCopy(args[1], copy));
        const QStringList statements = definitions(copy, missingLogIndexes(args[1]));
        const Figure b = plainBuild(freshCopy(args[1], copy), statements);
        std::printf("  the program's build: start waits %6.2f s; all %d indexes %6.2f s wall, %6.2f s processor%s%s\n",
                    a.startupWall, missing, a.wall, a.cpu, a.error.isEmpty() ? "" : " - ", qPrintable(a.error));
        std::printf("  the same %lld statements on a plain connection:      %6.2f s wall, %6.2f s processor%s%s\n",
                    qsizetype(statements.size()), b.wall, b.cpu, b.error.isEmpty() ? "" : " - ", qPrintable(b.error));
    }
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average at the end: %s", load.readAll().constData());
    return 0;
}
