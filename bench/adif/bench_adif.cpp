// Timings of ADIF on a realistic log, opened once as the program does at start:
// - the export of the whole 100,000-QSO log with every field (target under 1 s);
// - the import of that file (100,000 records) into the same 100,000-QSO log, with the entity
//   look-ups, as the window runs it (target at least 20,000 records per second): on a thread of its
//   own, with the longest wait of the main thread's events and of a QSO logged meanwhile;
// - the floor: the same rows, already worked out, inserted in one transaction with one prepared
//   statement into a copy of the log; the ratio import / floor. The floor is measured twice: through
//   the Qt driver (QString values) and through the engine's own calls (UTF-8 values, as the
//   import binds them).
//   bench_adif [QSOS=100000] [COMMIT-INTERVAL-MS=the import's] [QSO-EVERY-MS=5000]
#include "LogGenerator.h"

#include "log/AdifExport.h"
#include "log/AdifImport.h"
#include "log/AdifReader.h"
#include "log/ContactUpdate.h"
#include "log/CurrentQso.h"
#include "log/LogDatabase.h"
#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <array>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <vector>

namespace {
const QString kData = QStringLiteral(KELVORAN_SOURCE_DIR "/data/");

bool copyTree(const QString &from, const QString &to)
{
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), from, to}) == 0;
}

// Processor time of the process, or of the calling thread, in milliseconds (the machine may be
// shared).
double cpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }

int countRows(const QString &path)
{
    LogConnection c(QStringLiteral("count"), path);
    c.open();
    QSqlQuery q(c.database());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM adif"));
    return q.next() ? q.value(0).toInt() : -1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int qsos = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int commitMs = argc > 2 ? QByteArray(argv[2]).toInt() : 0; // the import's own by default
    const int qsoEveryMs = argc > 3 ? QByteArray(argv[3]).toInt() : 5000;
    QTemporaryDir dir;
    const QString base = dir.path() + QLatin1Char('/');
    AppPaths::setBaseDir(base);
    QDir().mkpath(base + QStringLiteral("init"));
    QDir().mkpath(base + QStringLiteral("sqlite"));
    QDir().mkpath(base + QStringLiteral("adif"));
    if (!copyTree(kData + QStringLiteral("resources"), base) ||
        !QFile::copy(kData + QStringLiteral("init/Kelvoran.ini"), base + QStringLiteral("init/Kelvoran.ini"))) {
        std::fprintf(stderr, "cannot lay the program tree\n");
        return 1;
    }
    {
        IniFile config(AppPaths::configFile());
        for (const char *name : AdifExportFields::names())
            config.writeText(QStringLiteral("LogADIF"), QLatin1String(name), QStringLiteral("1"));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("calls"));
        db.setDatabaseName(base + QStringLiteral("sqlite/data.sqlite"));
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE data (call TEXT, state TEXT, lotw TEXT, eqsl TEXT)"));
        q.exec(QStringLiteral("INSERT INTO data VALUES ('K1ABC','MA','Y','N')"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("calls"));

    const QString logPath = logDatabasePath();
    const QString floorPath = base + QStringLiteral("sqlite/floor.sqlite");
    const QString nativeFloorPath = base + QStringLiteral("sqlite/floor-native.sqlite");
    QElapsedTimer timer;
    timer.start();
    generateLog(logPath, qsos, kData);
    std::printf("generated %d QSOs in %.2f s\n", qsos, timer.elapsed() / 1000.0);
    // The program opens the log at start and adds its indexes then: the export and the import
    // below find them in place, as they do in the program.
    timer.restart();
    {
        LogConnection first(QStringLiteral("first-open"), logPath);
        first.open();
    }
    std::printf("first open (the indexes added): %.0f ms\n", timer.nsecsElapsed() / 1e6);
    QFile::copy(logPath, floorPath);
    QFile::copy(logPath, nativeFloorPath);

    try {
        // Export.
        timer.restart();
        double cpu = cpuMs();
        const AdifExportResult exported = ExportADIF(false);
        const double exportMs = timer.nsecsElapsed() / 1e6;
        std::printf("export of the whole log: %d QSOs, %lld bytes, %.0f ms, processor %.0f ms (target < 1000 ms)\n",
                    exported.written, QFile(exported.path).size(), exportMs, cpuMs() - cpu);

        // Import into the same log as the window runs it: on a thread of its own while the main
        // thread's events go on (a 10 ms timer measures how long they ever wait), and a QSO is
        // logged from the main thread every 5 s meanwhile, as from the QSO window.
        const int before = countRows(logPath);
        AdifImportJob job(logPath, exported.path, QStringLiteral("FR"));
        if (commitMs > 0)
            job.setCommitInterval(commitMs);
        double insertCpu = 0; // the thread that runs the job and inserts the rows
        QThread *thread = QThread::create([&job, &insertCpu] {
            const double start = threadCpuMs();
            job.run();
            insertCpu = threadCpuMs() - start;
        });
        LogConnection qsoLog(QStringLiteral("qso"), logPath);
        qsoLog.open();
        QsoEntry entry{QStringLiteral("20261216"), QStringLiteral("0200"), QStringLiteral("0201"), QStringLiteral("Q9BENCH"),
                       QStringLiteral("20m"), QStringLiteral("-10"), QStringLiteral("-12"), QStringLiteral("JN18"),
                       QStringLiteral("14.074"), QStringLiteral("FT8")};
        double longestGap = 0, longestQso = 0;
        int qsosLogged = 0;
        QElapsedTimer tick;
        QTimer answer, logging;
        answer.setInterval(10);
        bool qsoSinceTick = false; // the gaps that hold a QSO's own write are counted apart
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (!qsoSinceTick)
                longestGap = qMax(longestGap, tick.nsecsElapsed() / 1e6);
            qsoSinceTick = false;
            tick.restart();
        });
        logging.setInterval(qsoEveryMs);
        QObject::connect(&logging, &QTimer::timeout, [&] {
            QElapsedTimer t;
            t.start();
            InsertQso(qsoLog, entry, CurrentQso());
            longestQso = qMax(longestQso, t.nsecsElapsed() / 1e6);
            ++qsosLogged;
            qsoSinceTick = true;
        });
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        timer.restart();
        cpu = cpuMs();
        const double mainCpuStart = threadCpuMs();
        thread->start();
        tick.start();
        answer.start();
        logging.start();
        loop.exec();
        const double importMs = timer.nsecsElapsed() / 1e6;
        const double importCpu = cpuMs() - cpu;
        const double mainCpu = threadCpuMs() - mainCpuStart;
        answer.stop();
        logging.stop();
        thread->wait();
        delete thread;
        qsoLog.close();
        const AdifImport::Summary &summary = job.summary();
        if (!summary.error.isEmpty())
            std::printf("import stopped: %s\n", qPrintable(summary.error));
        const int after = countRows(logPath);
        std::printf("import of %d records into a %d-QSO log on its own thread: %.0f ms, %.0f records/s (target >= 20000); "
                    "processor %.0f ms (%.0f records per processor second)\n",
                    summary.imported, qsos, importMs, summary.imported / (importMs / 1000.0), importCpu,
                    summary.imported / (importCpu / 1000.0));
        std::printf("processor time per thread: inserting %.0f ms, reading and working out %.0f ms, main (events, QSOs "
                    "logged) %.0f ms\n",
                    insertCpu, importCpu - insertCpu - mainCpu, mainCpu);
        std::printf("meanwhile: longest wait of the main thread's events %.0f ms (10 ms timer, QSO writes apart); %d QSOs "
                    "logged, the longest write %.0f ms (the import's commit first); log now %d QSOs (%s)\n",
                    longestGap, qsosLogged, longestQso, after,
                    after == before + summary.imported + qsosLogged ? "every QSO kept" : "ROWS MISSING");

        // The floor: the same rows, worked out beforehand, in one transaction with one statement.
        QFile file(exported.path);
        file.open(QIODevice::ReadOnly);
        AdifReader reader(file.readAll());
        AdifRecord record;
        ProgramContactLookups lookups;
        AdifRecordMapper mapper(lookups, QStringLiteral("FR"));
        std::vector<ImportedRow> rows;
        ImportedRow row;
        timer.restart();
        cpu = cpuMs();
        while (reader.next(record) == AdifReader::Status::Record)
            if (mapper.map(record, row) == AdifRecordMapper::Outcome::Row)
                rows.push_back(row);
        const double mapMs = timer.nsecsElapsed() / 1e6;
        const double mapCpu = cpuMs() - cpu;
        {
            LogConnection c(QStringLiteral("floor"), floorPath);
            c.open();
            QSqlDatabase db = c.database();
            QStringList columns, marks;
            for (const char *n : AdifImportColumns::names()) {
                columns << QLatin1String(n);
                marks << QStringLiteral("?");
            }
            QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size=-32768")); // as the import
            timer.restart();
            cpu = cpuMs();
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO adif (%1) VALUES (%2)").arg(columns.join(','), marks.join(',')));
            for (const ImportedRow &r : rows) {
                for (int i = 0; i < AdifImportColumns::Count; ++i)
                    q.bindValue(i, r[i]);
                if (!q.exec()) {
                    std::printf("floor insert failed: %s\n", qPrintable(q.lastError().text()));
                    break;
                }
            }
            db.commit();
        }
        const double floorMs = timer.nsecsElapsed() / 1e6;
        const double floorCpu = cpuMs() - cpu;
        std::printf("floor: %zu rows in one transaction, one prepared statement: %.0f ms (%.0f rows/s), processor %.0f ms; "
                    "reading and working out the rows beforehand %.0f ms, processor %.0f ms\n",
                    rows.size(), floorMs, rows.size() / (floorMs / 1000.0), floorCpu, mapMs, mapCpu);

        // The same through the engine's own calls, the values as UTF-8 bytes made beforehand.
        std::vector<std::array<QByteArray, AdifImportColumns::Count>> utf8(rows.size());
        for (size_t r = 0; r < rows.size(); ++r)
            for (int i = 0; i < AdifImportColumns::Count; ++i)
                utf8[r][i] = rows[r][i].isNull() ? QByteArray() : rows[r][i].toUtf8();
        double nativeMs = 0, nativeCpu = 0;
        {
            LogConnection c(QStringLiteral("floor-native"), nativeFloorPath);
            c.open();
            sqlite3 *db = nativeLogHandle(c.database());
            sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
            QByteArray columns, marks;
            for (const char *n : AdifImportColumns::names()) {
                columns += (columns.isEmpty() ? "" : ",") + QByteArray(n);
                marks += marks.isEmpty() ? "?" : ",?";
            }
            timer.restart();
            cpu = cpuMs();
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt *q = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO adif (" + columns + ") VALUES (" + marks + ")", -1, &q, nullptr);
            for (const auto &r : utf8) {
                for (int i = 0; i < AdifImportColumns::Count; ++i) {
                    if (r[i].isNull())
                        sqlite3_bind_null(q, i + 1);
                    else
                        sqlite3_bind_text(q, i + 1, r[i].constData(), int(r[i].size()), SQLITE_STATIC);
                }
                if (sqlite3_step(q) != SQLITE_DONE) {
                    std::printf("native floor insert failed: %s\n", sqlite3_errmsg(db));
                    break;
                }
                sqlite3_reset(q);
            }
            sqlite3_finalize(q);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            nativeMs = timer.nsecsElapsed() / 1e6;
            nativeCpu = cpuMs() - cpu;
        }
        std::printf("floor through the engine's own calls: %.0f ms (%.0f rows/s), processor %.0f ms\n", nativeMs,
                    utf8.size() / (nativeMs / 1000.0), nativeCpu);
        std::printf("ratio import / floor: %.2f (processor time %.2f, of the inserting thread %.2f; with the reading and "
                    "working out: %.2f); import / floor through the engine's calls: %.2f (inserting thread's processor "
                    "time %.2f)\n",
                    importMs / floorMs, importCpu / floorCpu, insertCpu / floorCpu, importCpu / (floorCpu + mapCpu),
                    importMs / nativeMs, insertCpu / nativeCpu);
    } catch (const KelvoranError &e) {
        std::printf("failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
