// The thirteen questions of one decode, on a realistic log:
// - as the board asks them now (LogTileCounts: existence questions, one read per decode, all
//   of them in one statement, the log read through a memory map), a decode alone in its turn of
//   the event loop, and the decodes of a burst read from the network in one turn (one read of
//   the log for all of them, ended when the event loop turns: its end is counted in the burst's
//   last decode);
// - as the literal counts (one COUNT statement per question, kept prepared);
// - the C floor of both: the same statements on the sqlite3 C API with nothing around them.
// Two kinds of traffic: every decode drawn at random from the whole log (each question new: the
// cost of asking the log), and a busy band (FT8 on one band, stations heard again period after
// period, a few coming and going, a QSO logged every minute by another connection), where the
// board gives again the answers of earlier decodes while the log has not changed.
//   bench_tile_questions LOG.sqlite [DECODES=5000]
// (kelvoran_loggen writes a log of any size; its indexes are added here when missing.)
#include "alert/LogTileCounts.h"
#include "alert/TilePlan.h"
#include "log/LogDatabase.h"
#include "log/WorkedBefore.h"
#include "settings/KelvoranError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <vector>

namespace {

struct Decode {
    QString call, mode, band, dxcc, state, square;
};

std::vector<Decode> sampleDecodes(const QString &path, int count)
{
    std::vector<Decode> known;
    {
        LogConnection c(QStringLiteral("sample"), path);
        c.open();
        QSqlQuery q(c.database());
        // The busiest calls and entities are the worst case of the counts: keep them in.
        q.exec(QStringLiteral("SELECT CALL, DXCC, STATE, SUBSTR(GRIDSQUARE,1,4) FROM adif WHERE id % 97 = 0"));
        while (q.next())
            known.push_back({q.value(0).toString(), {}, {}, q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString()});
    }
    QRandomGenerator rng(7);
    const QStringList modes = {"FT8", "FT8", "FT8", "JT65", "JT9"};
    std::vector<Decode> decodes;
    for (int i = 0; i < count; ++i) {
        Decode d = known[rng.bounded(int(known.size()))];
        if (rng.bounded(10) < 4) // a station not in the log
            d.call = QStringLiteral("Q%1NEW").arg(rng.bounded(100000));
        d.mode = modes[rng.bounded(modes.size())];
        d.band = TilePlanner::bandNames()[rng.bounded(TilePlanner::bandNames().size())];
        decodes.push_back(d);
    }
    return decodes;
}

// A busy band: periods of 15 s with 25 decodes each out of 40 stations on the air; after each
// period three stations leave and three others arrive. `writeEvery` periods (4: a minute), a QSO
// is logged: the Decode marks the first decode after it.
struct BandDecode {
    Decode decode;
    bool afterWrite = false;
};
std::vector<BandDecode> busyBand(const std::vector<Decode> &pool, int count, int writeEvery)
{
    QRandomGenerator rng(11);
    std::vector<Decode> onAir;
    auto arrive = [&] {
        Decode d = pool[rng.bounded(int(pool.size()))];
        d.mode = QStringLiteral("FT8");
        d.band = QStringLiteral("20m");
        return d;
    };
    for (int i = 0; i < 40; ++i)
        onAir.push_back(arrive());
    std::vector<BandDecode> out;
    for (int period = 0; int(out.size()) < count; ++period) {
        const bool write = period > 0 && period % writeEvery == 0;
        for (int i = 0; i < 25 && int(out.size()) < count; ++i)
            out.push_back({onAir[rng.bounded(int(onAir.size()))], write && i == 0});
        for (int i = 0; i < 3; ++i)
            onAir[rng.bounded(int(onAir.size()))] = arrive();
    }
    return out;
}

// The questions in the order and with the arguments of a tile.
int askTile(TileCounts &counts, const Decode &d)
{
    TileQuestions questions;
    questions.call = d.call;
    questions.mode = d.mode;
    questions.band = d.band;
    questions.dxcc = d.dxcc;
    questions.asksRegion = true;
    questions.region = d.state;
    questions.asksSquare = true;
    questions.square = d.square;
    counts.beginDecode(questions);
    int n = counts.CountWorked("CALL", d.call, d.mode, d.band, d.dxcc) >= 1;
    n += counts.CountCallConfirmed(d.call, d.mode, d.band, "Y") >= 1;
    n += counts.CountConfirmed("DXCC", d.dxcc, d.mode, d.band) >= 1;
    n += counts.CountWorked("STATE", d.state, d.mode, d.band, d.dxcc) >= 1;
    n += counts.CountWorkedSquare("GRIDSQUARE", d.square, d.mode, d.band) >= 1;
    for (const QString &band : TilePlanner::bandNames())
        n += counts.CountWorked("CALL", d.call, d.mode, band, d.dxcc) >= 1;
    counts.endDecode();
    return n;
}

// The same statements straight on the C API: the floor of any wrapper.
class CFloor {
public:
    CFloor(const QString &path, bool exists) : m_exists(exists)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        const char *worked = exists ? "SELECT EXISTS(SELECT 1 FROM adif WHERE %1=?1 AND MODE=?2 AND BAND=?3 AND DXCC=?4)"
                                    : "SELECT COUNT(%1) FROM adif WHERE %1=?1 AND MODE=?2 AND BAND=?3 AND DXCC=?4";
        const char *confirmed =
            exists ? "SELECT EXISTS(SELECT 1 FROM adif WHERE %1=?1 AND MODE=?2 AND BAND=?3 AND QSL_RCVD=?4)"
                   : "SELECT COUNT(%1) FROM adif WHERE %1=?1 AND MODE=?2 AND BAND=?3 AND QSL_RCVD=?4";
        const char *square =
            exists ? "SELECT EXISTS(SELECT 1 FROM adif WHERE SUBSTR(GRIDSQUARE,1,4)=?1 AND MODE=?2 AND BAND=?3)"
                   : "SELECT COUNT(SUBSTR(GRIDSQUARE,1,4)) FROM adif WHERE SUBSTR(GRIDSQUARE,1,4)=?1 AND MODE=?2 AND BAND=?3";
        m_call = prepare(QString::fromLatin1(worked).arg("CALL"));
        m_callConfirmed = prepare(QString::fromLatin1(confirmed).arg("CALL"));
        m_dxcc = prepare(QString::fromLatin1(confirmed).arg("DXCC"));
        m_state = prepare(QString::fromLatin1(worked).arg("STATE"));
        m_square = prepare(QString::fromLatin1(square));
        QStringList columns;
        for (int i = 0; i < 8; ++i)
            columns << QStringLiteral("EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2 AND BAND=?%1 AND DXCC=?3)").arg(i + 4);
        m_bands = prepare("SELECT " + columns.join(','));
        m_version = prepare("PRAGMA data_version"); // what the board reads at the start of each decode
        m_begin = prepare("BEGIN");
        m_commit = prepare("COMMIT");
    }
    ~CFloor()
    {
        for (sqlite3_stmt *s : {m_call, m_callConfirmed, m_dxcc, m_state, m_square, m_bands, m_version, m_begin, m_commit})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    int ask(const Decode &d)
    {
        const QByteArray call = d.call.toUtf8(), mode = d.mode.toUtf8(), band = d.band.toUtf8(), dxcc = d.dxcc.toUtf8(),
                         state = d.state.toUtf8(), square = d.square.toUtf8();
        if (m_exists) {
            run(m_begin, {});
            run(m_version, {});
        }
        int n = run(m_call, {call, mode, band, dxcc}) >= 1;
        n += run(m_callConfirmed, {call, mode, band, "Y"}) >= 1;
        n += run(m_dxcc, {dxcc, mode, band, "Y"}) >= 1;
        n += run(m_state, {state, mode, band, dxcc}) >= 1;
        n += run(m_square, {square, mode, band}) >= 1;
        if (m_exists) {
            std::vector<QByteArray> values{call, mode, dxcc};
            for (const QString &b : TilePlanner::bandNames())
                values.push_back(b.toUtf8());
            bind(m_bands, values);
            sqlite3_step(m_bands);
            for (int i = 0; i < 8; ++i)
                n += sqlite3_column_int(m_bands, i);
            sqlite3_reset(m_bands);
            run(m_commit, {});
        } else {
            for (const QString &b : TilePlanner::bandNames())
                n += run(m_call, {call, mode, b.toUtf8(), dxcc}) >= 1;
        }
        return n;
    }

private:
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *s = nullptr;
        const QByteArray text = sql.toUtf8();
        sqlite3_prepare_v3(m_db, text.constData(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
    static void bind(sqlite3_stmt *s, const std::vector<QByteArray> &values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, int(i + 1), values[i].constData(), int(values[i].size()), SQLITE_STATIC);
    }
    static int run(sqlite3_stmt *s, const std::vector<QByteArray> &values)
    {
        bind(s, values);
        const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
        sqlite3_reset(s);
        return n;
    }
    bool m_exists;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_call, *m_callConfirmed, *m_dxcc, *m_state, *m_square, *m_bands, *m_version, *m_begin, *m_commit;
};

// The board's one statement per decode straight on the C API, on a connection set up as the
// board's (the file read through a memory map): the floor of the board's own wrapper.
class COneStatement {
public:
    explicit COneStatement(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(m_db, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
        QString call = "EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2 AND BAND=?3 AND QSL_RCVD='Y')";
        for (int i = 0; i < 8; ++i)
            call += QStringLiteral("+%1*EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2 AND BAND=?%2 AND DXCC=?4)")
                        .arg(4 << i)
                        .arg(8 + i);
        m_all = prepare(QStringLiteral(
                            "SELECT (CASE WHEN EXISTS(SELECT 1 FROM adif WHERE CALL=?1 AND MODE=?2) THEN %1 ELSE 0 END)"
                            "+262144*EXISTS(SELECT 1 FROM adif WHERE DXCC=?4 AND MODE=?2 AND BAND=?3 AND QSL_RCVD='Y')"
                            "+524288*EXISTS(SELECT 1 FROM adif WHERE STATE=?5 AND MODE=?2 AND BAND=?3 AND DXCC=?4)"
                            "+1048576*EXISTS(SELECT 1 FROM adif WHERE SUBSTR(GRIDSQUARE,1,4)=?6 AND MODE=?2 AND BAND=?3)")
                            .arg(call));
        m_version = prepare("PRAGMA data_version");
        m_begin = prepare("BEGIN");
        m_commit = prepare("COMMIT");
    }
    ~COneStatement()
    {
        for (sqlite3_stmt *s : {m_all, m_version, m_begin, m_commit})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    int ask(const Decode &d)
    {
        const QByteArray values[] = {d.call.toUtf8(), d.mode.toUtf8(), d.band.toUtf8(),
                                     d.dxcc.toUtf8(), d.state.toUtf8(), d.square.toUtf8()};
        step(m_begin);
        step(m_version);
        for (int i = 0; i < 6; ++i)
            sqlite3_bind_text(m_all, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
        for (int i = 0; i < 8; ++i) {
            const QByteArray &band = bandNames()[size_t(i)];
            sqlite3_bind_text(m_all, 8 + i, band.constData(), int(band.size()), SQLITE_STATIC);
        }
        const int bits = sqlite3_step(m_all) == SQLITE_ROW ? sqlite3_column_int(m_all, 0) : 0;
        sqlite3_reset(m_all);
        step(m_commit);
        // Bit 1 (the decode's band outside the band row) is never set here: the bench's bands are all in it.
        return __builtin_popcount(unsigned(bits)) + ((bits >> (2 + TilePlanner::bandNames().indexOf(d.band))) & 1);
    }

private:
    static const std::vector<QByteArray> &bandNames()
    {
        static const std::vector<QByteArray> names = [] {
            std::vector<QByteArray> v;
            for (const QString &b : TilePlanner::bandNames())
                v.push_back(b.toUtf8());
            return v;
        }();
        return names;
    }
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *s = nullptr;
        const QByteArray text = sql.toUtf8();
        sqlite3_prepare_v3(m_db, text.constData(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
    static void step(sqlite3_stmt *s)
    {
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_all, *m_version, *m_begin, *m_commit;
};

struct Stats {
    double median, p99, max;
    double cpuMedian, cpuP99; // processor time of this thread alone (other programs' load left out)
};

double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

template <typename Fn>
Stats timeEach(const std::vector<Decode> &decodes, Fn fn, long &sink)
{
    return timeEach(decodes, fn, sink, [](size_t) {});
}

template <typename Fn, typename Between>
Stats timeEach(const std::vector<Decode> &decodes, Fn fn, long &sink, Between between)
{
    for (size_t i = 0; i < std::min<size_t>(200, decodes.size()); ++i) {
        between(i);
        sink += fn(decodes[i]); // warm: statements prepared, pages cached
    }
    std::vector<double> us, cpu;
    us.reserve(decodes.size());
    cpu.reserve(decodes.size());
    QElapsedTimer t;
    for (size_t i = 0; i < decodes.size(); ++i) {
        between(i); // untimed: what happens between two decodes
        const Decode &d = decodes[i];
        const double c0 = threadCpuUs();
        t.start();
        sink += fn(d);
        us.push_back(t.nsecsElapsed() / 1000.0);
        cpu.push_back(threadCpuUs() - c0);
    }
    std::sort(us.begin(), us.end());
    std::sort(cpu.begin(), cpu.end());
    const auto at = [](const std::vector<double> &v, double q) {
        return v[std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5))];
    };
    return {at(us, 0.5), at(us, 0.99), us.back(), at(cpu, 0.5), at(cpu, 0.99)};
}

void print(const char *what, const Stats &s)
{
    std::printf("  %-44s median %7.1f us  p99 %7.1f us  max %8.1f us | cpu median %6.1f us p99 %6.1f us\n", what,
                s.median, s.p99, s.max, s.cpuMedian, s.cpuP99);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_tile_questions LOG.sqlite [DECODES]\n");
        return 2;
    }
    const QString path = args[1];
    const int decodeCount = args.size() > 2 ? args[2].toInt() : 5000;
    try {
        {
            LogConnection first(QStringLiteral("bench"), path);
            first.open(); // adds the indexes when missing
            QSqlQuery q(first.database());
            q.exec("SELECT COUNT(*) FROM adif");
            q.next();
            std::printf("log %s: %lld QSOs, %d decodes\n", qPrintable(path), q.value(0).toLongLong(), decodeCount);
        }
        const std::vector<Decode> decodes = sampleDecodes(path, decodeCount);
        long sink = 0;
        WorkedBefore log(path);
        LogTileCounts questions(log);
        LogCountStatements counts(log);
        CFloor existsFloor(path, true), countFloor(path, false);
        COneStatement oneFloor(path);
        // Interleaved rounds, so that a burst of load from other programs touches every method alike.
        WorkedBefore burstLog(path);
        burstLog.setReadsKeptForTurn(true);
        LogTileCounts burstQuestions(burstLog);
        constexpr size_t kBurst = 25; // one period's decodes on a busy band (the label says 25)
        size_t burstIndex = 0;
        auto askInBurst = [&](const Decode &x) {
            const int n = askTile(burstQuestions, x);
            if (++burstIndex % kBurst == 0)
                QCoreApplication::sendPostedEvents(); // the event loop turns: the read ends
            return n;
        };
        std::vector<Stats> a, ab, a1, b, c, d;
        for (int round = 0; round < 3; ++round) {
            // Every question asked of the log: no answer of an earlier decode is given again.
            a.push_back(timeEach(decodes, [&](const Decode &x) { return askTile(questions, x); }, sink,
                                 [&](size_t) { log.forgetAnswers(); }));
            ab.push_back(timeEach(decodes, askInBurst, sink, [&](size_t) { burstLog.forgetAnswers(); }));
            a1.push_back(timeEach(decodes, [&](const Decode &x) { return oneFloor.ask(x); }, sink));
            b.push_back(timeEach(decodes, [&](const Decode &x) { return existsFloor.ask(x); }, sink));
            c.push_back(timeEach(decodes, [&](const Decode &x) { return askTile(counts, x); }, sink));
            d.push_back(timeEach(decodes, [&](const Decode &x) { return countFloor.ask(x); }, sink));
        }
        auto best = [](std::vector<Stats> v) {
            std::sort(v.begin(), v.end(), [](const Stats &x, const Stats &y) { return x.p99 < y.p99; });
            return v.front();
        };
        std::printf("thirteen questions of one decode, every decode drawn from the whole log (best of 3 rounds by p99):\n");
        print("existence questions, one read (the board):", best(a));
        print("  the same, 25 decodes read in one turn:", best(ab));
        print("  C floor of the same statement:", best(a1));
        print("  C floor, one statement per question:", best(b));
        print("literal counts, kept prepared:", best(c));
        print("  C floor of the literal counts:", best(d));

        // The busy band, a QSO logged every minute through another connection (a write that
        // changes no value still commits, and the board must ask the log again after it).
        const std::vector<BandDecode> band = busyBand(decodes, decodeCount, 4);
        std::vector<Decode> bandDecodes;
        for (const BandDecode &heard : band)
            bandDecodes.push_back(heard.decode);
        LogConnection writer(QStringLiteral("writer"), path);
        writer.open();
        QSqlQuery touch(writer.database());
        const long writes = std::count_if(band.begin(), band.end(), [](const BandDecode &heard) { return heard.afterWrite; });
        auto logQso = [&](size_t i) {
            if (!band[i].afterWrite)
                return;
            touch.exec(QStringLiteral("UPDATE adif SET QSL_SENT=QSL_SENT WHERE id=(SELECT MAX(id) FROM adif)"));
        };
        std::vector<Stats> e, f;
        for (int round = 0; round < 3; ++round) {
            e.push_back(timeEach(bandDecodes, [&](const Decode &x) { return askTile(questions, x); }, sink, logQso));
            f.push_back(timeEach(bandDecodes, [&](const Decode &x) { return oneFloor.ask(x); }, sink, logQso));
        }
        std::printf("a busy band (FT8 on 20 m, 25 decodes a period out of 40 stations, %ld QSOs logged in %zu decodes):\n",
                    writes, band.size());
        print("the board (answers kept until the log changes):", best(e));
        print("  C floor of the same statement, asked each time:", best(f));
        std::printf("(checksum %ld)\n", sink);
        std::printf("load average at the end: ");
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            std::printf("%s", load.readAll().constData());
    } catch (const KelvoranError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
