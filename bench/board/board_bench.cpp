// Times one decode from the filter to a finished tile description against a log of 100,000
// QSOs, with the counts on the log's prepared statements and, for comparison, with a connect and
// disconnect around every count. The reference data is held in memory here: its own look-up is
// timed by the reference-data benchmark.
#include "../common/ReconnectingCounts.h"
#include "alert/DecodeText.h"
#include "alert/LogTileCounts.h"
#include "alert/TilePlan.h"
#include "log/LogDatabase.h"
#include "log/LogSchema.h"
#include "log/WorkedBefore.h"
#include "settings/ColorTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Bands are drawn evenly, so about one row in ten is on 20m, the band the single counts in main
// ask for.
const QStringList kBands{"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m"};
// FT8 stands three times among five entries, so an even draw gives it about 60% of the rows.
const QStringList kModes{"FT8", "FT8", "FT8", "JT65", "JT9"};

// The index in base 36, filled on the left with 'A' to four places, follows the index's last
// digit: 1234 is "ya" in base 36 and gives "Q4XAAYA". dxccOf and MemoryReference read the digit at
// position 1, so it must stay there.
QString callOf(int i) { return QStringLiteral("Q%1X%2").arg(i % 10).arg(i, 4, 36, QLatin1Char('A')).toUpper(); }
// Ten entities, 100 to 109: "Q4XAAYA" gives 104. The log rows and the reference both use this, so
// entity counts find rows.
QString dxccOf(const QString &call) { return QString::number(100 + call.at(1).digitValue()); }
// Depends on the index alone, so a station keeps its square in every QSO and decode: 1234 gives K
// (1234 % 18 = 10), O (68 % 18 = 14), 4 and 6, hence "KO46".
QString gridOf(int i) { return QStringLiteral("%1%2%3%4").arg(QChar('A' + i % 18)).arg(QChar('A' + (i / 18) % 18)).arg(i % 10).arg((i / 7) % 10); }

void fillLog(const QString &path, int rows, int calls)
{
    ensureLogDatabase(path);
    {
        // The inner scope ends the query and the handle before removeDatabase, which warns of a
        // connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(path);
        db.open();
        // Without one transaction around the loop, SQLite would commit every row separately.
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO adif (QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,MODE,GRIDSQUARE,DXCC,STATE,QSL_RCVD) "
                  "VALUES ('20260101','1200','1201',:c,:b,'14.074',:m,:g,:d,:s,:q)");
        // The global generator is not seeded here, so log and decodes differ between runs; compare
        // figures taken within one run.
        auto *rng = QRandomGenerator::global();
        for (int i = 0; i < rows; ++i) {
            const int c = int(rng->bounded(calls));
            const QString call = callOf(c);
            q.bindValue(":c", call);
            q.bindValue(":b", kBands[rng->bounded(kBands.size())]);
            q.bindValue(":m", kModes[rng->bounded(kModes.size())]);
            q.bindValue(":g", gridOf(c));
            q.bindValue(":d", dxccOf(call));
            q.bindValue(":s", QString::number(c % 50));
            q.bindValue(":q", rng->bounded(4) == 0 ? "Y" : "N");
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("fill");
    // The program's writable connections add the log's indexes on first use; so does the bench.
    LogConnection setup(QStringLiteral("bench-setup"), path);
    setup.open();
    setup.close();
}

// Answers without file or database access, so the times in run() show the planner and its counts.
class MemoryReference : public ReferenceLookup {
public:
    QStringList entityFields(const QString &call) override
    {
        return {"Pays", "Country", dxccOf(call), "-", "14", "28", "EU", call.at(1) == '1' ? "-" : "RG", "Region"};
    }
    CallsignRow callsignRow(const QString &call) override { return {"CA", call.endsWith('A') ? "Y" : "N", "N"}; }
};

struct Figures {
    double medianUs, p99Us, meanUs;
};

// Needs at least one decode, as the figures index the sorted samples.
Figures run(TileCounts &counts, int decodes, int calls)
{
    MemoryReference reference;
    TilePlanner planner(reference, counts);
    ColorTexts colors;
    for (int i = 0; i < ColorKeyCount; ++i)
        colors.setText(ColorKey(i), ColorTexts::resetValue(ColorKey(i)));
    const TilePlanner::Context context{14074000, "EN", "Q9ME"};
    int built = 0;
    std::vector<double> us;
    us.reserve(decodes);
    auto *rng = QRandomGenerator::global();
    QElapsedTimer timer;
    for (int i = 0; i < decodes; ++i) {
        // Most stations heard are in the log, some are new.
        const int c = int(rng->bounded(calls + calls / 5));
        const QString message = QStringLiteral("CQ %1 %2").arg(callOf(c), gridOf(c));
        // Started once the message is built, so only splitting, filtering and planning are timed.
        // A decode the filter rejects still leaves a sample.
        timer.start();
        const auto roles = RolesFromWords(DecodeWords(message));
        if (FilterDecode(roles->first, roles->call, false, context.stationCall)) {
            const TilePlan plan = planner.plan(roles->first, roles->call, "FT8", roles->third, context, colors);
            built += int(plan.cells.size());
        }
        us.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us)
        sum += v;
    if (built == 0)
        std::puts("no tile built");
    // For 3,000 samples these are the sorted entries 1500 and 2970.
    return {us[us.size() / 2], us[size_t(us.size() * 0.99)], sum / double(us.size())};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rows = 100000, calls = 20000, decodes = 3000;
    QTemporaryDir dir;
    // A log named as argument receives the rows and outlives the run; the default one goes with
    // the temporary directory.
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("log.sqlite");
    QElapsedTimer fillTimer;
    fillTimer.start();
    fillLog(path, rows, calls);
    std::printf("log of %d QSOs (%d calls) written in %lld ms\n", rows, calls, fillTimer.elapsed());

    WorkedBefore log(path);
    LogTileCounts prepared(log);
    run(prepared, 200, calls); // warm the page cache and the statements
    const Figures fast = run(prepared, decodes, calls);
    std::printf("decode to tile description, prepared counts: median %.1f us, p99 %.1f us, mean %.1f us\n",
                fast.medianUs, fast.p99Us, fast.meanUs);

    // Each kind of count on its own, to see which one dominates.
    {
        QElapsedTimer t;
        const int n = 300;
        // Indexes run from 0 to 2093 in steps of 7, all below the 20,000 calls the log draws from.
        // Building the call text is part of the time.
        auto time = [&](const char *what, auto fn) {
            t.start();
            for (int i = 0; i < n; ++i)
                fn(callOf(i * 7));
            std::printf("  %-28s %.1f us\n", what, double(t.nsecsElapsed()) / 1000.0 / n);
        };
        time("call worked", [&](const QString &c) { log.CountWorked("CALL", c, "FT8", "20m", dxccOf(c)); });
        time("state worked", [&](const QString &c) { log.CountWorked("STATE", "7", "FT8", "20m", dxccOf(c)); });
        time("entity confirmed", [&](const QString &c) { log.CountConfirmed("DXCC", dxccOf(c), "FT8", "20m"); });
        time("call confirmed", [&](const QString &c) { log.CountCallConfirmed(c, "FT8", "20m", "Y"); });
        // gridOf never yields JN05: J needs an odd index, 0 an even one. This times a square
        // absent from the generated rows.
        time("square worked", [&](const QString &) { log.CountWorkedSquare("GRIDSQUARE", "JN05", "FT8", "20m"); });
    }

    ReconnectingCounts literal(log);
    // A third of the decodes, 1,000, keeps the slower variant short.
    const Figures slow = run(literal, decodes / 3, calls);
    std::printf("decode to tile description, connect per count:  median %.1f us, p99 %.1f us, mean %.1f us\n",
                slow.medianUs, slow.p99Us, slow.meanUs);
    std::printf("ratio of medians (connect per count / prepared): %.1f\n", slow.medianUs / fast.medianUs);
    return 0;
}
