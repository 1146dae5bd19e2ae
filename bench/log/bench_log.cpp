// Timings of the log on a realistic 100,000-QSO file:
// - the thirteen counts of one decode, on kept prepared statements (WorkedBefore) against the
//   same thirteen statements each run with its own connect and disconnect;
// - the log window's full reload: first rows on screen, then every row.
//   bench_log [LOG.sqlite] [DECODES=2000]   (without a file, a fresh log is generated)
#include "LogGenerator.h"

#include "log/LogDatabase.h"
#include "log/LogResultSet.h"
#include "log/WorkedBefore.h"
#include "settings/KelvoranError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// One simulated decode: the values its thirteen counts look for. The square is the first four
// characters of a locator.
struct Decode {
    QString call, mode, band, dxcc, state, square;
};

// Used twice: a decode's own band is drawn from this list, and the last eight of the thirteen
// counts ask about each of its bands in turn.
const QStringList kTileBands = {"80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m"};

// Takes one row per call from the log, then draws decodes from these with a fixed seed, so the
// same log content and count can be measured again with the same questions.
std::vector<Decode> sampleDecodes(const QString &path, int count)
{
    std::vector<Decode> known;
    {
        LogConnection c(QStringLiteral("sample"), path);
        c.open();
        // Declared after the connection, so the query is destroyed before the connection whose
        // database it uses.
        QSqlQuery q(c.database());
        q.exec(QStringLiteral("SELECT CALL, DXCC, STATE, SUBSTR(GRIDSQUARE,1,4) FROM adif GROUP BY CALL"));
        while (q.next())
            known.push_back({q.value(0).toString(), {}, {}, q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString()});
    }
    QRandomGenerator rng(7);
    // FT8 stands three times in the list to be drawn three times out of five.
    const QStringList modes = {"FT8", "FT8", "FT8", "JT65", "JT9"};
    std::vector<Decode> decodes;
    for (int i = 0; i < count; ++i) {
        Decode d = known[rng.bounded(int(known.size()))];
        // Only the call is replaced. Entity, state and square still come from a logged station, so
        // those counts keep finding rows.
        if (rng.bounded(10) < 4) // a station not in the log
            d.call = QStringLiteral("Q%1NEW").arg(rng.bounded(100000));
        d.mode = modes[rng.bounded(modes.size())];
        d.band = kTileBands[rng.bounded(kTileBands.size())];
        decodes.push_back(d);
    }
    return decodes;
}

// The thirteen questions of one decode, through any counting function.
using CountFn = std::function<int(const QString &sql, const std::vector<std::pair<QString, QString>> &binds)>;

// Five counts on the decode's own band, then one per tile band. The sum has no meaning as a
// figure; it gives the caller a result to use.
int thirteen(const Decode &d, WorkedBefore &wb)
{
    int n = wb.CountWorked("CALL", d.call, d.mode, d.band, d.dxcc);
    n += wb.CountCallConfirmed(d.call, d.mode, d.band, "Y");
    n += wb.CountConfirmed("DXCC", d.dxcc, d.mode, d.band);
    n += wb.CountWorked("STATE", d.state, d.mode, d.band, d.dxcc);
    n += wb.CountWorkedSquare("GRIDSQUARE", d.square, d.mode, d.band);
    for (const QString &band : kTileBands)
        n += wb.CountWorked("CALL", d.call, d.mode, band, d.dxcc);
    return n;
}

// Asks the same questions as thirteen(), in the same order, so that the two timings compare equal
// work. A change to one of the functions has to be made in the other.
int thirteenLiteral(const Decode &d, const CountFn &count)
{
    // A column name can't be bound as a value, so it is put in as text; arg() fills both places
    // marked %1. The values themselves are bound.
    const QString worked = "SELECT COUNT(%1) FROM adif WHERE %1=:donnee AND MODE=:mode AND BAND=:Bande AND DXCC=:dxcc";
    const QString confirmed = "SELECT COUNT(%1) FROM adif WHERE %1=:donnee AND MODE=:mode AND BAND=:Bande AND QSL_RCVD=:qslr";
    // Compares the first four characters, so a row with a six-character locator counts for its
    // square as well.
    const QString square = "SELECT COUNT(SUBSTR(GRIDSQUARE,1,4)) FROM adif WHERE SUBSTR(GRIDSQUARE,1,4)=:donnee AND "
                           "MODE=:mode AND BAND=:Bande";
    int n = count(worked.arg("CALL"), {{":donnee", d.call}, {":mode", d.mode}, {":Bande", d.band}, {":dxcc", d.dxcc}});
    n += count(confirmed.arg("CALL"), {{":donnee", d.call}, {":mode", d.mode}, {":Bande", d.band}, {":qslr", "Y"}});
    n += count(confirmed.arg("DXCC"), {{":donnee", d.dxcc}, {":mode", d.mode}, {":Bande", d.band}, {":qslr", "Y"}});
    n += count(worked.arg("STATE"), {{":donnee", d.state}, {":mode", d.mode}, {":Bande", d.band}, {":dxcc", d.dxcc}});
    n += count(square, {{":donnee", d.square}, {":mode", d.mode}, {":Bande", d.band}});
    for (const QString &band : kTileBands)
        n += count(worked.arg("CALL"), {{":donnee", d.call}, {":mode", d.mode}, {":Bande", band}, {":dxcc", d.dxcc}});
    return n;
}

// One statement as the program first ran them: connect, prepare, read, disconnect.
CountFn connectEachTime(const QString &path)
{
    // The path is captured by value, because the returned function is used after this call has
    // ended.
    return [path](const QString &sql, const std::vector<std::pair<QString, QString>> &binds) {
        // Shared by the functions made here, so each statement gets a connection name of its own,
        // also when two paths are in use.
        static int serial = 0;
        const QString name = QStringLiteral("literal-%1").arg(++serial);
        int result = 0;
        {
            // The handle and the query live in this block, as removeDatabase must find no user of
            // the connection left.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.prepare(sql);
            for (const auto &[k, v] : binds)
                q.bindValue(k, v);
            // The result stays 0 when the statement fails or gives no row.
            if (q.exec() && q.next())
                result = q.value(0).toInt();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    };
}

struct Stats {
    double median, p99, mean;
};

// Works on its own copy, so sorting leaves the caller's samples in the order of the runs. Needs at
// least one sample.
Stats summarize(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us)
        sum += v;
    // Takes the sample nearest to the wanted position: of 2000 sorted values, the median is index
    // 1000 and p99 index 1979. Of five values, p99 is the largest.
    const auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * (us.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.99), sum / us.size()};
}

// Processor time of the calling thread in microseconds; only the difference between two readings
// is used.
double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Wall-clock time of each decode, and the processor time of this thread alone (which leaves
// out the time other programs held the processor on a busy machine).
template <typename Fn>
std::vector<double> timeEach(const std::vector<Decode> &decodes, Fn fn, long &sink, std::vector<double> *cpu = nullptr)
{
    std::vector<double> us;
    us.reserve(decodes.size());
    QElapsedTimer t;
    for (const Decode &d : decodes) {
        // The processor reading is taken outside the wall-clock interval, so it includes the small
        // cost of reading the timer and storing its value.
        const double c0 = threadCpuUs();
        t.start();
        // Adding up the results keeps the work in use, so that the compiler can't drop it; main
        // prints the total.
        sink += fn(d);
        us.push_back(t.nsecsElapsed() / 1000.0);
        // Callers that pass no vector get wall times only.
        if (cpu)
            cpu->push_back(threadCpuUs() - c0);
    }
    return us;
}

// Resident memory of this process as Linux reports it: from "VmRSS:   1234 kB" the number 1234 is
// kept. Gives 0 where the file can't be opened or has no such line.
long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir;
    QString path = args.size() > 1 ? args[1] : dir.filePath(QStringLiteral("log.sqlite"));
    // The number of decodes is the second argument, so it can be set only together with a log
    // file.
    const int decodeCount = args.size() > 2 ? args[2].toInt() : 2000;
    QElapsedTimer timer;
    try {
        if (args.size() <= 1) {
            timer.start();
            // The data directory is fixed when the program is built and must still be there when
            // it runs.
            generateLog(path, 100000, QStringLiteral(KELVORAN_SOURCE_DIR "/data"));
            std::printf("generated 100000 QSOs in %.2f s\n", timer.elapsed() / 1000.0);
        }
        // A copy without indexes, as a log made by an older copy of the program.
        const QString plain = dir.filePath(QStringLiteral("plain.sqlite"));
        QFile::remove(plain);
        // Must come before the opening below, which adds indexes to the file at path.
        QFile::copy(path, plain);
        timer.start();
        {
            LogConnection first(QStringLiteral("bench"), path);
            first.open(); // adds the indexes when missing
        }
        std::printf("first opening (indexes added when missing): %.0f ms\n", double(timer.elapsed()));

        const std::vector<Decode> decodes = sampleDecodes(path, decodeCount);
        long sink = 0;

        // Fifty decodes run before the timing starts, so the cost of the first connection and the
        // first statements stays out of the samples.
        WorkedBefore wb(path);
        for (int i = 0; i < 50; ++i)
            sink += thirteen(decodes[i], wb);
        std::vector<double> keptCpu, eachCpu;
        const Stats kept =
            summarize(timeEach(decodes, [&](const Decode &d) { return thirteen(d, wb); }, sink, &keptCpu));
        // The same decodes as above, in the same order, now with a connection for every statement.
        const CountFn literal = connectEachTime(path);
        const Stats each = summarize(
            timeEach(decodes, [&](const Decode &d) { return thirteenLiteral(d, literal); }, sink, &eachCpu));
        const Stats keptC = summarize(keptCpu), eachC = summarize(eachCpu);
        std::printf("thirteen counts of one decode, %d decodes:\n", decodeCount);
        std::printf("  prepared, one connection:        median %8.1f us  p99 %8.1f us  mean %8.1f us\n", kept.median,
                    kept.p99, kept.mean);
        std::printf("  connect/disconnect per statement: median %8.1f us  p99 %8.1f us  mean %8.1f us\n",
                    each.median, each.p99, each.mean);
        std::printf("  ratio (connect each / prepared): median %.1f x, p99 %.1f x\n", each.median / kept.median,
                    each.p99 / kept.p99);
        std::printf("  processor time of this thread: prepared median %.1f us p99 %.1f us; connect each median "
                    "%.1f us p99 %.1f us; ratio %.1f x\n",
                    keptC.median, keptC.p99, eachC.median, eachC.p99, eachC.median / keptC.median);

        {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dropper"));
                db.setDatabaseName(plain);
                db.open();
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='adif'"));
                // The names are collected before the first DROP, because running another statement
                // on q ends the SELECT it is reading.
                QStringList names;
                while (q.next())
                    names << q.value(0).toString();
                for (const QString &n : names)
                    q.exec(QStringLiteral("DROP INDEX ") + n);
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("dropper"));
            // At most 30 decodes: without an index each count has to scan the table, and 30
            // decodes already make 390 counts.
            const std::vector<Decode> few(decodes.begin(), decodes.begin() + std::min<size_t>(30, decodes.size()));
            const CountFn plainLiteral = connectEachTime(plain);
            const Stats noIndex =
                summarize(timeEach(few, [&](const Decode &d) { return thirteenLiteral(d, plainLiteral); }, sink));
            std::printf("  connect/disconnect, no indexes (%zu decodes): median %.1f us  p99 %.1f us\n", few.size(),
                        noIndex.median, noIndex.p99);
        }

        std::vector<double> firstRows, allRows;
        // Read before the first result set exists, as the base for the memory figure.
        const long rssBefore = rssKiB();
        long rssAfter = 0;
        int rows = 0;
        for (int i = 0; i < 5; ++i) {
            // A new result set for every run, so that no rows are left from the run before.
            LogResultSet rs(path);
            timer.start();
            rs.open(QStringLiteral("SELECT * FROM adif ORDER BY QSO_DATE DESC ,TIME_ON DESC"));
            firstRows.push_back(timer.nsecsElapsed() / 1e6);
            rs.fetchAll();
            // The timer is not restarted after the first rows, so this time includes the opening.
            allRows.push_back(timer.nsecsElapsed() / 1e6);
            rows = rs.rowCount();
            // Measured while the result set still holds its rows; the highest of the five runs is
            // kept.
            rssAfter = std::max(rssAfter, rssKiB());
        }
        const Stats first = summarize(firstRows), all = summarize(allRows);
        std::printf("log window reload of %d rows (5 runs): first rows shown after %.1f ms (median), every row "
                    "after %.0f ms (median, worst %.0f ms); memory about %ld MiB\n",
                    rows, first.median, all.median, allRows.back() > all.median ? *std::max_element(allRows.begin(), allRows.end()) : all.median,
                    (rssAfter - rssBefore) / 1024);
        // Printing the sum of all counts is what makes the timed results count as used.
        std::printf("(checksum %ld)\n", sink);
    } catch (const KelvoranError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
