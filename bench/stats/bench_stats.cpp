// Timings of the award statistics on a generated log:
// - a band-matrix window's 66 counts (DXCC, locator, WAS), the WAZ/ITU window's 132, the
//   general window's 18, the DXCC report's 72 variables, each as the program asks them
//   (one read-only connection, statements prepared once) and as the same statements run
//   literally with a connection of their own per count; medians of wall-clock and processor time;
// - the log report: its first page drawn as the preview shows it, its pages counted, and the
//   whole report written as a PDF file (pages, time, peak memory);
// - the query plan of every statement (a "SCAN" of the table is reported).
//   bench_stats [QSOS=100000 | LOG.sqlite] [RUNS=7] [--no-log-report | --only-log-report [--no-pdf]]
// A log file given instead of a number is copied first (the indexes may be added to the copy).
#include "../log/LogGenerator.h"

#include "log/LogDatabase.h"
#include "stats/ReportPages.h"
#include "stats/ReportValues.h"
#include "stats/TDMStats.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

// Counts only the calling thread's processor time, so work in other threads and waiting for the
// disk are left out; 2 s and 500000000 ns give 2500.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Both in milliseconds. The two medians are taken separately, so they may come from different
// runs.
struct Timing {
    double wall, cpu;
};

// Takes the middle of the sorted times: with 7 runs that is index 3, the fourth smallest, and with
// 4 runs index 2, the upper of the two middle ones. From 3 runs on, one slow first run that
// prepares statements or fills caches does not reach the figure. There must be at least one run,
// and *result keeps the answer of the last.
Timing measure(int runs, const std::function<long()> &work, long *result)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = threadCpuMs();
        *result = work();
        cpu.push_back(threadCpuMs() - c0);
        wall.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// One count the way a naive program would: a connection of its own, the statement prepared,
// bound, run, and everything closed again.
struct Count {
    QString sql;
    std::vector<std::pair<QString, QString>> binds;
};

// Gives -1 when the statement fails, which goes into the caller's sum and pulls it away from the
// program's answer.
int literalCount(const QString &path, const Count &c)
{
    // Numbers the connections, because Qt keeps them by name and adding one under a name in use
    // would replace the older one.
    static int serial = 0;
    const QString name = QStringLiteral("literal-%1").arg(++serial);
    int result = -1;
    {
        // The inner block ends the life of db and q before removeDatabase, as Qt requires: a
        // connection still referred to would be reported as in use and its queries would stop
        // working.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.prepare(c.sql);
        for (const auto &[k, v] : c.binds)
            q.bindValue(k, v);
        if (q.exec() && q.next())
            result = q.value(0).toInt();
        else
            std::fprintf(stderr, "literal failed: %s\n", qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Lists the statements in the order programMatrix asks for them: mode, then flag, then band. The
// 66 counts of a window are the two flags times 33 pairs of mode and band.
std::vector<Count> matrixCounts(const QString &kind)
{
    std::vector<Count> list;
    for (const QString &mode : StatsLists::modes())
        for (const QString &flag : {QStringLiteral("N"), QStringLiteral("Y")})
            for (const QString &band : StatsLists::bands()) {
                Count c;
                // The placeholders differ by statement and SQLite tells their case apart: LOC
                // takes :Bande where the others take :band, and the Y form takes :qslr for DXCC
                // and LOC but :qsl for WAS and the zones. The N form gets no third value.
                if (kind == QLatin1String("DXCC")) {
                    c.sql = TDMStats::dxccStatement(flag);
                    c.binds = {{":band", band}, {":mode", mode}};
                    if (flag == QLatin1String("Y"))
                        c.binds.push_back({":qslr", flag});
                } else if (kind == QLatin1String("LOC")) {
                    c.sql = TDMStats::locStatement(flag);
                    c.binds = {{":mode", mode}, {":Bande", band}};
                    if (flag == QLatin1String("Y"))
                        c.binds.push_back({":qslr", flag});
                } else if (kind == QLatin1String("WAS")) {
                    c.sql = TDMStats::wasStatement(flag);
                    c.binds = {{":mode", mode}, {":band", band}};
                    if (flag == QLatin1String("Y"))
                        c.binds.push_back({":qsl", flag});
                } else {
                    c.sql = TDMStats::zoneStatement(kind, flag);
                    c.binds = {{":mode", mode}, {":band", band}};
                    if (flag == QLatin1String("Y"))
                        c.binds.push_back({":qsl", flag});
                }
                list.push_back(c);
            }
    return list;
}

long programMatrix(TDMStats &s, const QString &kind)
{
    long sum = 0;
    for (const QString &mode : StatsLists::modes())
        for (const QString &flag : {QStringLiteral("N"), QStringLiteral("Y")})
            for (const QString &band : StatsLists::bands()) {
                // DXCCCount takes the band before the mode, the others the mode first; all are
                // plain strings, so a swap would compile and count the wrong thing.
                if (kind == QLatin1String("DXCC"))
                    sum += s.DXCCCount(band, mode, flag);
                else if (kind == QLatin1String("LOC"))
                    sum += s.StatsLoc(mode, band, flag);
                else if (kind == QLatin1String("WAS"))
                    sum += s.WASCount(mode, band, flag);
                else
                    sum += s.ZoneCount(kind, mode, band, flag);
            }
    return sum;
}

// A name is made of the block letter, the band without its last character and the mode: W, 20m and
// FT8 would give DxccCountW20FT8. That makes 66 names, and the six totals after them bring the
// list to 72.
QStringList dxccReportVariables()
{
    QStringList names;
    for (const char *letter : {"W", "C"})
        for (const QString &mode : StatsLists::modes())
            for (const QString &band : StatsLists::bands())
                names << QStringLiteral("DxccCount%1%2%3").arg(QLatin1String(letter), band.chopped(1), mode);
    for (const char *n : {"DxccTotalWJT65", "DxccTotalWJT9", "DxccTotalWFT8", "DxccTotalCJT65", "DxccTotalCJT9",
                          "DxccTotalCFT8"})
        names << QLatin1String(n);
    return names;
}

// The ratio is literal over program processor time, which waiting and other processes disturb less
// than wall time: 300 ms against 20 ms prints 15.0. The divisor is held at 0.01 or more, so a
// program time of zero still gives a finite number.
void report(const char *what, int counts, const Timing &program, const Timing &literal, long a, long b)
{
    std::printf("%-28s %4d counts  program %8.1f ms (cpu %8.1f)  literal %8.1f ms (cpu %8.1f)  ratio %5.1f  %s\n",
                what, counts, program.wall, program.cpu, literal.wall, literal.cpu, literal.cpu / std::max(program.cpu, 0.01),
                a == b ? "same answers" : "ANSWERS DIFFER");
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, which picks its platform plugin when it is built; the
    // bench then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QGuiApplication app(argc, argv);
    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Only the lower-case ending makes the argument a file; any other text goes to atoi, so 5000
    // gives 5000 QSOs.
    const bool fromFile = given.endsWith(QLatin1String(".sqlite"));
    const int qsos = fromFile ? 0 : (argc > 1 ? atoi(argv[1]) : 100000);
    const int runs = argc > 2 ? atoi(argv[2]) : 7;
    // Both switches are looked for in third place only, so RUNS has to be given before them.
    const bool logReport = !(argc > 3 && QByteArray(argv[3]) == "--no-log-report");
    const bool onlyLogReport = argc > 3 && QByteArray(argv[3]) == "--only-log-report";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.sqlite"));
    QElapsedTimer gen;
    gen.start();
    if (fromFile) {
        if (!QFile::copy(given, path)) {
            std::fprintf(stderr, "cannot copy %s\n", argv[1]);
            return 1;
        }
    } else {
        generateLog(path, qsos, QStringLiteral(KELVORAN_SOURCE_DIR "/data"));
    }
    std::printf("log %s of %d QSOs ready in %.1f s; machine load %s", fromFile ? argv[1] : "generated",
                fromFile ? [&path] {
                    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("size"));
                    db.setDatabaseName(path);
                    db.open();
                    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM adif"), db);
                    const int n = q.next() ? q.value(0).toInt() : -1;
                    q.finish();
                    db.close();
                    return n;
                }() : qsos,
                gen.elapsed() / 1e3,
                [] {
                    // Static because the lambda returns a pointer to it. The line read from
                    // /proc/loadavg brings its own newline, which is why the format above has
                    // none; where that file cannot be opened, the question mark is printed.
                    static char buf[64] = "?\n";
                    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
                        if (!std::fgets(buf, sizeof buf, f))
                            buf[0] = 0;
                        std::fclose(f);
                    }
                    return buf;
                }());
    {
        // The program's own connection adds the indexes the first time it opens the file.
        LogConnection c(QStringLiteral("bench-index"), path);
        // Done before the counts are timed, so building the indexes is in none of their figures
        // and both ways of counting find them in place.
        c.open();
    }

    TDMStats stats(path);
    // Query plans.
    if (!onlyLogReport) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plan"));
        db.setDatabaseName(path);
        db.open();
        QStringList statements;
        for (const QString &flag : {QStringLiteral("N"), QStringLiteral("Y")}) {
            statements << TDMStats::dxccStatement(flag) << TDMStats::locStatement(flag) << TDMStats::wasStatement(flag)
                       << TDMStats::zoneStatement(QStringLiteral("CQZ"), flag)
                       << TDMStats::zoneStatement(QStringLiteral("ITUZ"), flag);
        }
        for (const QString &key : StatsLists::totalKeys())
            statements << TDMStats::totalStatement(key);
        statements.removeDuplicates();
        int scans = 0;
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            // The name :qsl is also the beginning of :qslr, so a bare search would find it in
            // both; a space after the name or the end of the statement tells them apart. EXPLAIN
            // QUERY PLAN does not run the statement, so any value serves.
            for (const char *p : {":band", ":mode", ":Bande", ":qsl", ":qslr"})
                if (sql.contains(QLatin1String(p) + QLatin1Char(' ')) || sql.endsWith(QLatin1String(p)))
                    q.bindValue(QLatin1String(p), QStringLiteral("x"));
            q.exec();
            QStringList plan;
            while (q.next())
                plan << q.value(3).toString();
            // A scan that goes over an index reads SCAN adif USING and passes; only SCAN adif
            // without USING behind it counts as reading the table.
            const bool scan = plan.join(' ').contains(QRegularExpression(QStringLiteral("SCAN adif(?! USING)")));
            scans += scan;
            std::printf("plan %-6s %s\n   %s\n", scan ? "SCAN" : "ok", qPrintable(sql), qPrintable(plan.join(QStringLiteral(" | "))));
        }
        std::printf("%d statements read the whole table\n", scans);
    }
    // Has to stand outside the block, after db and its queries are gone. With --only-log-report
    // the name was never added and the call does nothing.
    QSqlDatabase::removeDatabase(QStringLiteral("plan"));

    long a = 0, b = 0;
    for (const char *kind : {"DXCC", "LOC", "WAS"}) {
        if (onlyLogReport)
            break;
        const Timing p = measure(runs, [&] { return programMatrix(stats, QLatin1String(kind)); }, &a);
        // Built outside the measured work, so the literal time holds connecting, preparing,
        // binding and running, not the making of the texts.
        const auto counts = matrixCounts(QLatin1String(kind));
        const Timing l = measure(runs, [&] {
            long sum = 0;
            for (const Count &c : counts)
                sum += literalCount(path, c);
            return sum;
        }, &b);
        // The 66 is only printed, not taken from counts, so it must be changed by hand if the
        // modes or bands change.
        report(qPrintable(QStringLiteral("band matrix %1").arg(QLatin1String(kind))), 66, p, l, a, b);
    }
    if (!onlyLogReport) {
        const Timing p = measure(runs, [&] { return programMatrix(stats, "CQZ") + programMatrix(stats, "ITUZ"); }, &a);
        auto counts = matrixCounts(QStringLiteral("CQZ"));
        const auto itu = matrixCounts(QStringLiteral("ITUZ"));
        counts.insert(counts.end(), itu.begin(), itu.end());
        const Timing l = measure(runs, [&] {
            long sum = 0;
            for (const Count &c : counts)
                sum += literalCount(path, c);
            return sum;
        }, &b);
        report("WAZ/ITU window", 132, p, l, a, b);
    }
    if (!onlyLogReport) {
        QStringList keys;
        for (const char *k : {"W65", "W9", "W8", "C65", "C9", "C8", "DxccW65", "DxccW9", "DxccW8", "DxccC65", "DxccC9",
                              "DxccC8", "LocW65", "LocW9", "LocW8", "LocC65", "LocC9", "LocC8"})
            keys << QLatin1String(k);
        const Timing p = measure(runs, [&] {
            long sum = 0;
            for (const QString &k : keys)
                sum += stats.TotalQSO(k);
            return sum;
        }, &a);
        const Timing l = measure(runs, [&] {
            long sum = 0;
            for (const QString &k : keys)
                sum += literalCount(path, {TDMStats::totalStatement(k), {}});
            return sum;
        }, &b);
        report("general window", 18, p, l, a, b);
    }
    if (!onlyLogReport) {
        const QStringList names = dxccReportVariables();
        const Timing p = measure(runs, [&] {
            long sum = 0;
            // The result is dereferenced without a test, so every name must be one the DXCC report
            // can answer.
            for (const QString &n : names)
                sum += *reportCountValue(stats, ReportKind::Dxcc, n);
            return sum;
        }, &a);
        // The 66 matrix counts and the six totals match the 72 names, so the two sums can be
        // compared.
        std::vector<Count> counts = matrixCounts(QStringLiteral("DXCC"));
        for (const char *k : {"DxccW65", "DxccW9", "DxccW8", "DxccC65", "DxccC9", "DxccC8"})
            counts.push_back({TDMStats::totalStatement(QLatin1String(k)), {}});
        // The worked block first, then the confirmed one, as the variables are listed.
        std::vector<Count> ordered;
        const Timing l = measure(runs, [&] {
            long sum = 0;
            for (const Count &c : counts)
                sum += literalCount(path, c);
            return sum;
        }, &b);
        report("DXCC report variables", int(names.size()), p, l, a, b);
        long pages = 0;
        const QString pdf = dir.filePath(QStringLiteral("dxcc.pdf"));
        // Three runs whatever RUNS says, each writing the same file again. The values are worked
        // out inside the lambda, so their counts are part of the time.
        const Timing whole = measure(3, [&] {
            return long(writeReportPdf(QStringLiteral(KELVORAN_SOURCE_DIR "/data/ReportDxcc.lrf"),
                                       reportValues(stats, ReportKind::Dxcc, {}, {}), false, pdf, path));
        }, &pages);
        std::printf("DXCC report to PDF (template with its sums): %.1f ms (cpu %.1f), %ld page(s)\n", whole.wall,
                    whole.cpu, pages);
    }
    if (logReport) {
        const bool pdfToo = !(argc > 4 && QByteArray(argv[4]) == "--no-pdf");
        const auto values = reportValues(stats, ReportKind::Log, QStringLiteral("F4AAA"), QStringLiteral("JN18"));
        const ReportTemplate tmpl = ReportTemplate::load(QStringLiteral(KELVORAN_SOURCE_DIR "/data/ReportLog.lrf"));
        // What the preview does first: the report prepared and its first page drawn.
        long dummy = 0;
        const Timing first = measure(3, [&] {
            const PreparedReport prepared = prepareReport(tmpl, values, path);
            ReportLayout layout(prepared);
            QImage page(842, 595, QImage::Format_RGB32);
            page.fill(Qt::white);
            // Declared after page so that it is destroyed first; a painter must not outlive the
            // image it draws on.
            QPainter painter(&page);
            paintReportPage(layout, painter, 1, 0);
            return 1L;
        }, &dummy);
        std::printf("log report, first page drawn: %.1f ms (cpu %.1f)\n", first.wall, first.cpu);
        const PreparedReport prepared = prepareReport(tmpl, values, path);
        long pages = 0;
        // With one run the median is that run. The callback does nothing, as only the returned
        // number of pages is wanted.
        const Timing count = measure(1, [&] { return long(paginateReport(prepared, [](int, qint64, qint64) {})); }, &pages);
        std::printf("log report, pages counted: %ld pages in %.1f s (cpu %.1f s)\n", pages, count.wall / 1e3, count.cpu / 1e3);
        if (pdfToo) {
            const QString pdf = dir.filePath(QStringLiteral("log.pdf"));
            const Timing t = measure(1, [&] { return long(writeReportPdfFile(prepared, pdf)); }, &pages);
            // The peak covers the whole process from its start, log generation and earlier
            // comparisons included, not the PDF alone. Linux gives it in kilobytes, so 204800
            // prints as 200 MB.
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            if (const QString keep = qEnvironmentVariable("KELVORAN_BENCH_PDF"); !keep.isEmpty()) {
                // QFile::copy does not overwrite, so an older file has to go first. The copy is
                // needed because the temporary folder is removed with all it holds when main
                // returns.
                QFile::remove(keep);
                QFile::copy(pdf, keep); // to look at
            }
            std::printf("log report to PDF: %ld pages in %.1f s (cpu %.1f s), %.1f MB file, peak memory %.0f MB\n", pages,
                        t.wall / 1e3, t.cpu / 1e3, QFileInfo(pdf).size() / 1e6, usage.ru_maxrss / 1024.0);
        }
        std::printf("machine load at the end %s", [] {
            static char buf[64] = "?\n";
            if (FILE *f = std::fopen("/proc/loadavg", "r")) {
                if (!std::fgets(buf, sizeof buf, f))
                    buf[0] = 0;
                std::fclose(f);
            }
            return buf;
        }());
    }
    return 0;
}
