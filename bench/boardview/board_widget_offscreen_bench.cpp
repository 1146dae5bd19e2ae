// The alert board on real data: the entity table and callsign database the program ships, a log
// of 100,000 QSOs. Times one decode from the filter to its tile description (kept look-ups and
// prepared counts against files read, databases connected and disconnected at every decode),
// a burst of 100 decodes through the UDP window including drawing (offscreen platform), handed
// to the link directly and sent through the real socket, and
// the resident memory over 5,000 decodes in 100 periods with the board cleared in between.
// An optional argument names a PNG file that receives the board of one busy period.
//
// "--flood SECONDS RATE" measures a flood instead: a sender thread writes RATE decodes a second
// to the link's 2237 binding for SECONDS, while the GUI thread runs the link, the board (cleared
// by the one-second timer on the system clock, as in the program) and the UDP window. Reported:
// the longest time the GUI thread's event loop did not answer (lateness of a 50 ms timer), its
// 99th percentile, and the resident memory at the start, at its highest and at the end.
#include "../common/ReconnectingCounts.h"
#include "alert/AlertBoard.h"
#include "alert/BoardView.h"
#include "alert/DecodeText.h"
#include "refdata/CallsignDb.h"
#include "refdata/EntityTable.h"
#include "alert/LogTileCounts.h"
#include "refdata/ProgramReference.h"
#include "refdata/TextFields.h"
#include "log/LogDatabase.h"
#include "log/LogSchema.h"
#include "log/WorkedBefore.h"
#include "settings/AppPaths.h"
#include "settings/Clock.h"
#include "settings/ColorTexts.h"
#include "wsjtx/TFUDP.h"
#include "wsjtx/WsjtxLink.h"
#include "wsjtx/WsjtxMessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const QStringList kBands{"80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m"};
const QStringList kModes{"FT8", "FT8", "FT8", "JT65", "JT9"};

QString gridOf(int i)
{
    return QStringLiteral("%1%2%3%4").arg(QChar('A' + i % 18)).arg(QChar('A' + (i / 18) % 18)).arg(i % 10).arg((i / 7) % 10);
}

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + "/" + name, to + "/" + name))
            return false;
    return true;
}

// Calls the program knows: they resolve to an entity. Every 37th call of the database.
QStringList knownCalls(int wanted)
{
    QStringList calls;
    EntityTable &table = EntityTable::program();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "calls");
        db.setDatabaseName(CallsignDb::path());
        db.open();
        QSqlQuery q(db);
        q.exec("SELECT call FROM data");
        int i = 0;
        while (q.next() && calls.size() < wanted) {
            const QString call = q.value(0).toString();
            if (i++ % 37 == 0 && !table.lookup(call).isEmpty() && SplitRecord(table.lookup(call)).size() >= 9)
                calls << call;
        }
    }
    QSqlDatabase::removeDatabase("calls");
    return calls;
}

void fillLog(const QString &path, const QStringList &calls, int rows)
{
    ensureLogDatabase(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO adif (QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,MODE,GRIDSQUARE,DXCC,STATE,QSL_RCVD) "
                  "VALUES ('20260101','1200','1201',:c,:b,'14.074',:m,:g,:d,:s,:q)");
        auto *rng = QRandomGenerator::global();
        EntityTable &table = EntityTable::program();
        for (int i = 0; i < rows; ++i) {
            const int c = int(rng->bounded(calls.size()));
            q.bindValue(":c", calls[c]);
            q.bindValue(":b", kBands[rng->bounded(kBands.size())]);
            q.bindValue(":m", kModes[rng->bounded(kModes.size())]);
            q.bindValue(":g", gridOf(c));
            q.bindValue(":d", SplitRecord(table.lookup(calls[c])).value(2));
            q.bindValue(":s", QString::number(c % 50));
            q.bindValue(":q", rng->bounded(4) == 0 ? "Y" : "N");
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("fill");
    LogConnection setup(QStringLiteral("bench-setup"), path);
    setup.open();
    setup.close();
}

// The look-ups as the text has them: both files read and every pattern tried, the database
// connected and disconnected for the call.
class LiteralReference : public ReferenceLookup {
public:
    QStringList entityFields(const QString &call) override
    {
        const QString record = EntityTable::lookupLiteral(call, AppPaths::file(AppPaths::Prefixes),
                                                          AppPaths::file(AppPaths::Entities));
        return record.isEmpty() ? QStringList() : SplitRecord(record);
    }
    CallsignRow callsignRow(const QString &call) override
    {
        const CallsignDb::Row row = m_db.lookup(call);
        return {row.state, row.lotw, row.eqsl};
    }

private:
    CallsignDb m_db{QStringLiteral("bench-literal")};
};

struct Figures {
    double medianUs, p99Us;
};

Figures describe(ReferenceLookup &reference, TileCounts &counts, const QStringList &calls, int decodes)
{
    TilePlanner planner(reference, counts);
    const TilePlanner::Context context{14074000, "EN", "Q9ME"};
    std::vector<double> us;
    auto *rng = QRandomGenerator::global();
    QElapsedTimer timer;
    for (int i = 0; i < decodes; ++i) {
        const int c = int(rng->bounded(calls.size()));
        const QString message = QStringLiteral("CQ %1 %2").arg(calls[c], gridOf(c));
        timer.start();
        const auto roles = RolesFromWords(DecodeWords(message));
        if (FilterDecode(roles->first, roles->call, false, context.stationCall))
            planner.plan(roles->first, roles->call, "FT8", roles->third, context, ColorTexts::instance());
        us.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[size_t(double(us.size()) * 0.99)]};
}

// The board as it was drawn before one widget painted it: a frame per tile and a label per cell,
// kept here to compare on the same machine at the same moment.
void drawWithWidgets(QWidget *board, const std::vector<TilePlan> &plans)
{
    int n = 0;
    const int perRow = qMax(1, board->width() / TilePlanner::TileWidth);
    for (const TilePlan &plan : plans) {
        auto *tile = new QFrame(board);
        tile->setGeometry(QRect(QPoint((n % perRow) * TilePlanner::TileWidth, (n / perRow) * TilePlanner::TileHeight),
                                QSize(TilePlanner::TileWidth, TilePlanner::TileHeight)));
        ++n;
        for (const TileCell &cell : plan.cells) {
            auto *label = new QLabel(cell.caption, tile);
            label->setObjectName(cell.name);
            label->setAccessibleName(cell.caption);
            label->setGeometry(cell.geometry);
            label->setAlignment(Qt::AlignCenter);
            label->setTextFormat(Qt::PlainText);
            label->setAutoFillBackground(true);
            QFont f = label->font();
            f.setPointSize(cell.pointSize);
            f.setBold(cell.bold);
            label->setFont(f);
            QPalette p = label->palette();
            p.setColor(QPalette::Window, cell.background);
            if (cell.text.isValid())
                p.setColor(QPalette::WindowText, cell.text);
            label->setPalette(p);
        }
        tile->show();
    }
}

// The CPU time of the calling thread: the figure that a loaded machine does not inflate.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

long residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int flood(ReferenceLookup &reference, TileCounts &counts, const QStringList &calls, int seconds, int rate)
{
    QWidget board;
    board.resize(1600, 110);
    board.show();
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    TFUDP udpWindow(udp);
    udpWindow.show();
    BoardView view(&board);
    TilePlanner planner(reference, counts);
    AlertBoard::Hooks hooks;
    hooks.languageCode = [] { return QStringLiteral("EN"); };
    hooks.appendHeardLocator = [](const QString &, const QString &) {};
    AlertBoard alert(planner, hooks);
    alert.setStationCall(QStringLiteral("Q9ME"));
    alert.setFrequency(14074000);
    alert.setMode(QStringLiteral("FT8"));
    QObject::connect(&alert, &AlertBoard::tileReady, &view, &BoardView::draw);
    QObject::connect(&alert, &AlertBoard::cleared, &view, &BoardView::ClearBoard);
    QObject::connect(&alert, &AlertBoard::cleared, &udp, &WsjtxLink::clearLog);
    udp.setDecodeReceiver(&alert);
    int errors = 0;
    udp.setErrorOutput([&](const QString &) { ++errors; });
    qint64 decodes = 0, tiles = 0;
    QObject::connect(&udp, &WsjtxLink::logLineAdded, [&](const QString &line) {
        if (line.startsWith(QLatin1String("Decode:")))
            ++decodes;
    });
    QObject::connect(&alert, &AlertBoard::tileReady, [&] { ++tiles; });
    QTimer second;
    QObject::connect(&second, &QTimer::timeout, &alert, [&] { alert.Timer1Timer(); });
    second.start(1000);

    std::vector<QByteArray> pool;
    for (int i = 0; i < 4000; ++i) {
        const QString call = calls[i % calls.size()];
        wsjtx::DecodeMessage d;
        d.isNew = true;
        d.mode = "~";
        d.snr = -10;
        d.deltaFrequency = quint32(200 + i % 2800);
        d.message = QStringLiteral("CQ %1 %2").arg(call, gridOf(i));
        pool.push_back(wsjtx::buildDecode(d));
    }
    const quint16 port = udp.boundPort(1);
    std::atomic<bool> done{false};
    std::atomic<qint64> sent{0};
    QThread *sender = QThread::create([&] {
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        QElapsedTimer t;
        t.start();
        const qint64 total = qint64(seconds) * rate;
        qint64 n = 0;
        while (n < total) {
            const qint64 due = qMin(total, t.nsecsElapsed() * rate / 1000000000);
            for (; n < due; ++n)
                socket.writeDatagram(pool[size_t(n) % pool.size()], QHostAddress::LocalHost, port);
            QThread::msleep(1);
        }
        sent = n;
        done = true;
    });

    QElapsedTimer clock;
    clock.start();
    // A frozen GUI thread reports nothing: a monitor thread says every ten seconds how long the
    // event loop has been silent and how much memory is held, until the end (at most 5 minutes
    // after the sender stops).
    std::atomic<qint64> lastAnswer{0};
    std::atomic<bool> finished{false};
    QThread *monitor = QThread::create([&] {
        for (int t = 10; !finished && t <= seconds + 300; t += 10) {
            for (int i = 0; i < 100 && !finished; ++i)
                QThread::msleep(100);
            if (!finished)
                std::printf("flood: t=%d s, GUI event loop silent for %lld ms, resident %ld KiB\n", t,
                            static_cast<long long>(clock.elapsed() - lastAnswer.load()), residentKiB());
        }
    });
    std::vector<qint64> late;
    long rssStart = residentKiB(), rssMax = rssStart;
    qint64 last = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        late.push_back(qMax<qint64>(0, now - last - 50));
        last = now;
        lastAnswer = now;
        if (late.size() % 20 == 0)
            rssMax = std::max(rssMax, residentKiB());
    });
    QEventLoop loop;
    qint64 doneAt = -1;
    QTimer finish;
    QObject::connect(&finish, &QTimer::timeout, [&] {
        if (done && doneAt < 0)
            doneAt = clock.elapsed();
        if (doneAt >= 0 && clock.elapsed() - doneAt > 3000)
            loop.quit();
    });
    last = clock.elapsed();
    probe.start(50);
    finish.start(100);
    sender->start();
    monitor->start();
    loop.exec();
    finished = true;
    sender->wait();
    monitor->wait();
    delete sender;
    delete monitor;
    rssMax = std::max(rssMax, residentKiB());
    std::sort(late.begin(), late.end());
    std::printf("flood: %lld decodes sent in %d s (%d/s); %lld reached the link, %lld tiles drawn, %d errors; "
                "%lld tiles on the board at the end\n",
                static_cast<long long>(sent.load()), seconds, rate, static_cast<long long>(decodes),
                static_cast<long long>(tiles), errors, static_cast<long long>(view.tiles().size()));
    std::printf("flood: GUI event loop latency max %lld ms, p99 %lld ms, median %lld ms (%zu probes)\n",
                static_cast<long long>(late.back()), static_cast<long long>(late[late.size() * 99 / 100]),
                static_cast<long long>(late[late.size() / 2]), late.size());
    std::printf("flood: resident memory start %ld KiB, highest %ld KiB, end %ld KiB\n", rssStart, rssMax,
                residentKiB());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QTemporaryDir dir;
    AppPaths::setBaseDir(dir.path() + "/");
    if (!copyTree(KELVORAN_SOURCE_DIR "/data/resources", dir.filePath("resources")) ||
        !copyTree(KELVORAN_SOURCE_DIR "/data/init", dir.filePath("init")) || !QDir().mkpath(dir.filePath("sqlite")) ||
        !QFile::copy(KELVORAN_CALLSIGN_DB, dir.filePath("sqlite/data.sqlite"))) {
        std::puts("could not lay down the data tree");
        return 1;
    }
    for (int i = 0; i < ColorKeyCount; ++i)
        ColorTexts::instance().setText(ColorKey(i), ColorTexts::resetValue(ColorKey(i)));

    QElapsedTimer setup;
    setup.start();
    const QStringList calls = knownCalls(5000);
    fillLog(logDatabasePath(), calls, 100000);
    std::printf("%lld known calls, log of 100000 QSOs written in %lld ms\n", qlonglong(calls.size()), setup.elapsed());

    WorkedBefore log;
    LogTileCounts prepared(log);
    ProgramReference kept;
    if (argc > 3 && qstrcmp(argv[1], "--flood") == 0)
        return flood(kept, prepared, calls, std::atoi(argv[2]), std::atoi(argv[3]));
    describe(kept, prepared, calls, 200); // warm the caches and statements
    const Figures fast = describe(kept, prepared, calls, 3000);
    std::printf("decode to tile description, kept look-ups and prepared counts: median %.1f us, p99 %.1f us\n",
                fast.medianUs, fast.p99Us);
    LiteralReference literal;
    ReconnectingCounts reconnecting(log);
    const Figures slow = describe(literal, reconnecting, calls, 100);
    std::printf("decode to tile description, files read and connect per look-up: median %.1f us, p99 %.1f us\n",
                slow.medianUs, slow.p99Us);
    std::printf("ratio of medians (literal / kept): %.1f\n", slow.medianUs / fast.medianUs);

    // The whole road: datagrams handed to the UDP window, filtered, described and drawn; the
    // decodes read in one turn of the event loop share one read of the log, as in the program.
    log.setReadsKeptForTurn(true);
    QWidget board;
    board.resize(1600, 110);
    board.show();
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    TFUDP udpWindow(udp); // the log shown as the program shows it
    BoardView view(&board);
    TilePlanner planner(kept, prepared);
    AlertBoard::Hooks hooks;
    hooks.languageCode = [] { return QStringLiteral("EN"); };
    hooks.appendHeardLocator = [](const QString &, const QString &) {};
    // The one-second timer on a clock of its own: each step crosses one FT8 clearing second.
    ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(12, 0, 10, 500), Qt::UTC));
    AlertBoard alert(planner, hooks, &clock);
    alert.setStationCall(QStringLiteral("Q9ME"));
    alert.setFrequency(14074000);
    alert.setMode(QStringLiteral("FT8"));
    QObject::connect(&alert, &AlertBoard::tileReady, &view, &BoardView::draw);
    QObject::connect(&alert, &AlertBoard::cleared, &view, &BoardView::ClearBoard);
    QObject::connect(&alert, &AlertBoard::cleared, &udp, &WsjtxLink::clearLog);
    alert.Timer1Timer();
    const auto nextPeriod = [&] {
        clock.now = clock.now.addSecs(15);
        alert.Timer1Timer();
    };
    udp.setDecodeReceiver(&alert);
    int errors = 0;
    udp.setErrorOutput([&](const QString &) { ++errors; });
    auto *rng = QRandomGenerator::global();
    auto datagrams = [&](int n) {
        std::vector<QByteArray> out;
        for (int i = 0; i < n; ++i) {
            const int c = int(rng->bounded(calls.size()));
            wsjtx::DecodeMessage d;
            d.isNew = true;
            d.mode = "~";
            d.snr = -10;
            d.message = QStringLiteral("CQ %1 %2").arg(calls[c], gridOf(c));
            out.push_back(wsjtx::buildDecode(d));
        }
        return out;
    };
    std::vector<double> bursts, burstsCpu, drawOnly, drawWidgets;
    QWidget widgetBoard;
    widgetBoard.resize(1600, 110);
    widgetBoard.show();
    std::vector<TilePlan> plans;
    const auto keepPlans =
        QObject::connect(&alert, &AlertBoard::tileReady, [&](const TilePlan &plan) { plans.push_back(plan); });
    for (int round = 0; round < 11; ++round) {
        const auto burst = datagrams(100);
        plans.clear();
        QElapsedTimer t;
        t.start();
        const double cpuStart = threadCpuMs();
        for (const QByteArray &datagram : burst)
            udp.IdUDPServer1UDPRead(datagram, 50000);
        QCoreApplication::processEvents(); // the tiles painted
        const QPixmap picture = board.grab();
        if (round == 1 && argc > 1)
            picture.save(QString::fromLocal8Bit(argv[1])); // a busy period, to look at
        if (round > 0) {
            bursts.push_back(double(t.nsecsElapsed()) / 1e6);
            burstsCpu.push_back(threadCpuMs() - cpuStart);
        }
        nextPeriod();
        // The same tiles again, drawn alone (the descriptions ready) and painted.
        const double drawStart = threadCpuMs();
        for (const TilePlan &plan : plans)
            view.draw(plan);
        QCoreApplication::processEvents();
        board.grab();
        if (round > 0)
            drawOnly.push_back(threadCpuMs() - drawStart);
        view.ClearBoard();
        const double widgetsStart = threadCpuMs();
        drawWithWidgets(&widgetBoard, plans);
        QCoreApplication::processEvents();
        widgetBoard.grab();
        if (round > 0)
            drawWidgets.push_back(threadCpuMs() - widgetsStart);
        qDeleteAll(widgetBoard.findChildren<QFrame *>(Qt::FindDirectChildrenOnly));
    }
    QObject::disconnect(keepPlans);

    // The same bursts through the real socket: another socket writes the 100 datagrams to the
    // link's port; timed from the first write until the UDP window holds every decode and the
    // board is painted.
    std::vector<double> socketBursts, socketCpu;
    {
        int lines = 0;
        const auto countLines = QObject::connect(&udp, &WsjtxLink::logLineAdded, [&](const QString &line) {
            if (line.startsWith(QLatin1String("Decode:")))
                ++lines;
        });
        // From the port the bursts above came from: the link answers one WSJT-X and refuses
        // another source while it hears that one.
        QUdpSocket sender;
        if (!sender.bind(QHostAddress::LocalHost, 50000))
            std::printf("port 50000 is taken: the link refuses the bursts through the socket\n");
        const quint16 port = udp.boundPort(1);
        QTimer wake; // never waits forever for a datagram the system dropped
        wake.start(100);
        for (int round = 0; round < 11; ++round) {
            const auto burst = datagrams(100);
            lines = 0;
            QElapsedTimer t;
            t.start();
            const double cpuStart = threadCpuMs();
            for (const QByteArray &datagram : burst)
                sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
            while (lines < int(burst.size()) && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents(); // the tiles painted
            board.grab();
            if (lines < int(burst.size()))
                errors += int(burst.size()) - lines;
            if (round > 0) {
                socketBursts.push_back(double(t.nsecsElapsed()) / 1e6);
                socketCpu.push_back(threadCpuMs() - cpuStart);
            }
            nextPeriod();
            QCoreApplication::processEvents();
        }
        QObject::disconnect(countLines);
    }
    std::sort(socketBursts.begin(), socketBursts.end());
    std::sort(socketCpu.begin(), socketCpu.end());
    std::sort(bursts.begin(), bursts.end());
    std::sort(burstsCpu.begin(), burstsCpu.end());
    std::sort(drawOnly.begin(), drawOnly.end());
    std::sort(drawWidgets.begin(), drawWidgets.end());
    std::printf("burst of 100 decodes through the UDP window, drawn: median %.1f ms, worst %.1f ms (%d errors)\n",
                bursts[bursts.size() / 2], bursts.back(), errors);
    std::printf("the same bursts in CPU time of the GUI thread: median %.1f ms, worst %.1f ms\n",
                burstsCpu[burstsCpu.size() / 2], burstsCpu.back());
    std::printf("burst of 100 decodes through the real socket (another socket to the link's port), drawn: "
                "median %.1f ms, worst %.1f ms; CPU time of the GUI thread: median %.1f ms\n",
                socketBursts[socketBursts.size() / 2], socketBursts.back(), socketCpu[socketCpu.size() / 2]);
    std::printf("drawing alone (100 tiles described beforehand, drawn and painted), CPU time: median %.1f ms\n",
                drawOnly[drawOnly.size() / 2]);
    std::printf("the same tiles drawn with a widget per cell (as before), CPU time: median %.1f ms\n",
                drawWidgets[drawWidgets.size() / 2]);

    // Memory: 5,000 decodes over 100 periods, the board cleared after each.
    long afterFirst = 0;
    for (int period = 0; period < 100; ++period) {
        for (const QByteArray &datagram : datagrams(50))
            udp.IdUDPServer1UDPRead(datagram, 50000);
        QCoreApplication::processEvents();
        nextPeriod();
        QCoreApplication::processEvents();
        if (period == 0)
            afterFirst = residentKiB();
    }
    const long afterLast = residentKiB();
    std::printf("resident memory after the first clear %ld KiB, after the last %ld KiB (%+.1f%%)\n", afterFirst,
                afterLast, 100.0 * double(afterLast - afterFirst) / double(afterFirst));
    return 0;
}
