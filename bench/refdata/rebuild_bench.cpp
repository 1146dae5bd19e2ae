// Times the rebuild of the reference data the program does after "Update reference data":
// the tables from a full-size country file and the callsign database from a LoTW activity list
// of about 200,000 lines and an eQSL list of about 125,000, written and put in place. Then the
// board meanwhile: the reference look-ups of a tile (entity and callsign row, as the board's
// ProgramReference does them) on the main thread, alone and while a rebuild runs on a worker
// thread at low priority as in the program, and the look-ups after the new files are in place.
//   refdata_rebuild_bench [cty.csv=/usr/share/hamradio-files/cty.csv] [lotw-lines=200000] [runs=3]
#include "refdata/EntityTable.h"
#include "refdata/ProgramReference.h"
#include "refdata/ReferenceInstall.h"
#include "settings/KelvoranError.h"

#include <QThread>
#include <atomic>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ctime>
#include <cstdio>

namespace {

// Calls shaped like the real lists: common series, an area digit, one to three letters.
QByteArray realisticCall(QRandomGenerator &rng)
{
    // Each series is equally likely, and some already hold a digit, so HB9 can give HB94ABC, the
    // longest shape at seven characters. Nothing prevents the same call from being drawn twice.
    static const char *const series[] = {"K", "W", "N", "AA", "AB", "AC", "AD", "AE", "AF", "AG", "AI", "AJ", "KB", "KC",
                                         "KD", "KE", "KF", "KG", "KI", "KJ", "KK", "KN", "NA", "WA", "WB", "DL", "DK", "DJ",
                                         "G", "M", "F", "JA", "JH", "JR", "VK", "VE", "VA", "UA", "RA", "EA", "I", "IK",
                                         "IZ", "PA", "ON", "OK", "SP", "YO", "OH", "SM", "LA", "OZ", "HA", "S5", "9A", "LU",
                                         "PY", "ZL", "ZS", "HB9", "OE", "EI", "YB", "HL", "BV", "BG", "XE", "CE", "CT"};
    QByteArray call = series[rng.bounded(int(std::size(series)))];
    call += char('0' + rng.bounded(10));
    // n is drawn once, in the initialiser; drawing it in the condition would change the length at
    // each pass and use up more random numbers.
    for (int i = 0, n = 1 + int(rng.bounded(3)); i < n; ++i)
        call += char('A' + rng.bounded(26));
    return call;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString ctyPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/hamradio-files/cty.csv");
    const int lotwLines = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

    QFile cty(ctyPath);
    if (!cty.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s (package hamradio-files, or give a cty.csv)\n", qPrintable(ctyPath));
        return 1;
    }
    RefData::Downloads downloads;
    downloads.countryCsv = cty.readAll();
    // The fixed seed makes the lists the same at each start with the same arguments. The LoTW
    // list, the eQSL list and the look-up sample draw from this one generator in turn, so an extra
    // draw in one changes all that follow.
    QRandomGenerator rng(20261215);
    // A line takes at most 28 bytes: 7 for the call, 10 for the date, 8 for the time, two commas
    // and the newline. 32 per line therefore avoids growing the array in the loop.
    downloads.lotw.reserve(lotwLines * 32);
    for (int i = 0; i < lotwLines; ++i) {
        // The offset runs from 0 to 5099 days, which gives dates from 2012-01-01 to 2025-12-17.
        const QDate date = QDate(2012, 1, 1).addDays(rng.bounded(5100));
        // Hours start at 10 and minutes stay below 10 behind a literal 0, so the time has its
        // eight characters without any padding: 17 and 4 give 17:04:00.
        downloads.lotw += realisticCall(rng) + ',' + date.toString(Qt::ISODate).toLatin1() + ','
                          + QByteArray::number(10 + rng.bounded(14)) + ":0" + QByteArray::number(rng.bounded(10)) + ":00\n";
    }
    downloads.eqsl = "List of AG members as of 14-Dec-2026 17:00 UTC\r\n";
    for (int i = 0; i < 125000; ++i)
        downloads.eqsl += realisticCall(rng) + "\r\n";

    QTemporaryDir dir;
    // PrepareUpdate is given this temporary directory below, so the names file is laid in it
    // before the first run.
    QDir().mkpath(dir.filePath(QStringLiteral("resources")));
    QFile::copy(QStringLiteral(KELVORAN_SOURCE_DIR "/data/resources/names-fr.tsv"), dir.filePath(QStringLiteral("resources/names-fr.tsv")));
    std::printf("country file %s (%lld bytes), LoTW list %d lines (%lld bytes), eQSL list 125000 lines\n",
                qPrintable(ctyPath), qlonglong(downloads.countryCsv.size()), lotwLines, qlonglong(downloads.lotw.size()));
    for (int run = 0; run < runs; ++run) {
        // std::clock counts the processor time of the whole process, all threads together, while
        // steady_clock gives elapsed time. A CPU figure above the total means that work ran in
        // parallel.
        const std::clock_t cpuStart = std::clock();
        const auto start = std::chrono::steady_clock::now();
        try {
            const RefData::PreparedUpdate update = RefData::PrepareUpdate(downloads, dir.path());
            const auto prepared = std::chrono::steady_clock::now();
            // Timed apart from the preparation because the two run in different places further
            // down: preparing on a worker thread, putting in place on the main thread.
            RefData::CommitUpdate(update);
            const auto end = std::chrono::steady_clock::now();
            const double cpu = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
            std::printf("run %d: %lld patterns, %lld calls; build %.0f ms, put in place %.1f ms, total %.0f ms (CPU %.0f ms)\n", run + 1,
                        qlonglong(update.patterns), qlonglong(update.calls),
                        std::chrono::duration<double, std::milli>(prepared - start).count(),
                        std::chrono::duration<double, std::milli>(end - prepared).count(),
                        std::chrono::duration<double, std::milli>(end - start).count(), cpu);
        } catch (const KelvoranError &e) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
            return 1;
        }
    }

    // The board meanwhile.
    QStringList sample;
    for (int i = 0; i < 2000; ++i)
        sample << QString::fromLatin1(realisticCall(rng));
    // Both objects read from the directory the runs above have filled, and both stay alive to the
    // end, so the last measurement shows them passing to the new files.
    EntityTable table(dir.filePath(QStringLiteral("resources/prefixes")), dir.filePath(QStringLiteral("resources/contrees")));
    ProgramReference reference(&table, dir.filePath(QStringLiteral("sqlite/data.sqlite")));
    struct Figures {
        qint64 lookups = 0, failures = 0;
        double seconds = 0, worstMs = 0, firstMs = 0; // the first look-up loads changed files
    };
    // Repeats look-ups for as long as goOn() answers true, asking before each one, so the caller
    // decides when to stop. One look-up is the entity and the callsign row of the same call. If
    // the first throws, the second is skipped; the pair counts as one failure, and still as a
    // look-up with its time. The sample is gone through in a circle.
    auto lookUp = [&](const std::function<bool()> &goOn) {
        Figures f;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; goOn(); ++i) {
            const auto one = std::chrono::steady_clock::now();
            try {
                reference.entityFields(sample[i % sample.size()]);
                reference.callsignRow(sample[i % sample.size()]);
            } catch (const KelvoranError &) {
                ++f.failures;
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - one).count();
            // The first time is kept out of worstMs, otherwise the loading of the files would hide
            // the slowest ordinary look-up.
            if (i == 0)
                f.firstMs = ms;
            else
                f.worstMs = std::max(f.worstMs, ms);
            ++f.lookups;
        }
        f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return f;
    };
    auto print = [](const char *what, const Figures &f) {
        std::printf("board look-ups %s: %.0f per second, first %.1f ms, worst of the others %.2f ms, %lld failed (%lld in %.2f s)\n",
                    what, double(f.lookups) / f.seconds, f.firstMs, f.worstMs, qlonglong(f.failures), qlonglong(f.lookups), f.seconds);
    };
    // Returns a test that stays true until the deadline. The deadline is fixed when until() is
    // called, not at the first test, and is captured by value because the local variable is gone
    // by the time lookUp uses it.
    const auto until = [](double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        return [end] { return std::chrono::steady_clock::now() < end; };
    };
    print("alone", lookUp(until(2.0)));

    std::atomic<bool> built{false};
    // Declared outside the worker's lambda because the worker fills it and the main thread commits
    // it after the wait.
    RefData::PreparedUpdate update;
    QString failure;
    QThread *worker = QThread::create([&] {
        try {
            update = RefData::PrepareUpdate(downloads, dir.path());
        } catch (const KelvoranError &e) {
            // The message is carried out in a string, since an exception must not leave the
            // thread's function; the main thread reports it.
            failure = e.message();
        }
        // Set after the try block, so a failed rebuild also ends the look-up loop on the main
        // thread, which would otherwise go on for good.
        built = true;
    });
    worker->start(QThread::LowPriority);
    print("during the rebuild", lookUp([&] { return !built.load(); }));
    // built becomes true slightly before the thread ends. The wait is what allows the thread to be
    // deleted and update and failure to be read without a lock.
    worker->wait();
    delete worker;
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(failure));
        return 1;
    }
    const auto commitStart = std::chrono::steady_clock::now();
    // No look-up runs during this call, since both are on the main thread; its duration is the
    // pause the board would see.
    RefData::CommitUpdate(update);
    std::printf("put in place on the main thread: %.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - commitStart).count());
    print("after, on the new files", lookUp(until(2.0)));
    return 0;
}
