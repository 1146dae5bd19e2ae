// Datagrams parsed and logged per second: the core parsing alone, and through the UDP log
// window (offscreen) both by direct hand-over and over loopback sockets.
#include "wsjtx/UdpLog.h"
#include "wsjtx/WsjtxMessages.h"
#ifdef KELVORAN_BENCH_WINDOW
#include "wsjtx/TFUDP.h"
#include "wsjtx/WsjtxLink.h"
#include <QApplication>
#include <QUdpSocket>
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

using namespace wsjtx;

// The values follow from i alone, so each run parses the same bytes. For i = 31 the time is
// 41085000, the SNR -23 and the text the second one.
static std::vector<QByteArray> decodeDatagrams(int count)
{
    static const char *texts[] = {"CQ DL1ABC JO62", "Q9ZZ K1ABC FN42", "CQ DX JA1XYZ PM95", "EA8/G4XYZ EA8ZZ R-11",
                                  "VK2ABC DL1ABC RR73", "TNX 73 GL"};
    std::vector<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        DecodeMessage d;
        d.isNew = true;
        // Milliseconds since midnight: 40620000 is 11:17:00, and the steps of 15 s start over
        // after 100.
        d.time = 40620000 + 15000 * (i % 100);
        d.snr = -24 + i % 30;
        d.deltaTime = 0.1 * (i % 20);
        d.deltaFrequency = 200 + i % 2800;
        d.mode = QStringLiteral("~");
        d.message = QString::fromLatin1(texts[i % 6]);
        out.push_back(buildDecode(d));
    }
    return out;
}

// The rate comes from nanoseconds: 5000 datagrams in 20 ms give 250000 per second. ns must not be
// zero.
static void report(const char *what, qint64 count, qint64 ns)
{
    std::printf("%-58s %8lld datagrams in %8.1f ms: %10.0f per second\n", what, static_cast<long long>(count),
                ns / 1e6, count * 1e9 / ns);
}

int main(int argc, char **argv)
{
#ifdef KELVORAN_BENCH_WINDOW
    // A platform chosen by the caller is kept. This has to come before QApplication, which picks
    // its plugin when built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    const auto datagrams = decodeDatagrams(1000);
    const QByteArray status = buildStatus(StatusMessage{});

    {
        constexpr int rounds = 200;
        qint64 lines = 0;
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < rounds; ++r)
            for (const QByteArray &d : datagrams)
                forEachMessage(d, [&](Message &&m) {
                    // std::get throws if the datagram was read as another type, so a wrong parse
                    // cannot pass as a fast one. Adding up the sizes gives the formatted text a
                    // use, and a sum of zero ends the bench below.
                    lines += decodeLine(std::get<DecodeMessage>(m)).size();
                });
        report("core: parse + format the log line (decodes)", rounds * qint64(datagrams.size()), t.nsecsElapsed());
        t.restart();
        for (int r = 0; r < rounds * 1000; ++r)
            forEachMessage(status, [&](Message &&m) { lines += statusLine(std::get<StatusMessage>(m)).size(); });
        report("core: parse + format the log line (status)", rounds * 1000LL, t.nsecsElapsed());
        if (lines == 0)
            return 1;
    }

#ifdef KELVORAN_BENCH_WINDOW
    {
        // Port 0 lets the system choose free ports, so a running program is not in the way;
        // boundPort gives the one to send to.
        WsjtxLink udp(WsjtxLink::Ports{0, 0});
        TFUDP window(udp); // the log shown as the program shows it
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < 5; ++r) {
            udp.clearLog();
            for (const QByteArray &d : datagrams)
                udp.IdUDPServer1UDPRead(d, 50000);
        }
        report("TFUDP: handler called directly, 1000 per period", 5000, t.nsecsElapsed());
        udp.IdUDPServer1UDPRead(buildClose(), 50000); // the socket below is a WSJT-X started anew

        QUdpSocket wsjtx;
        wsjtx.bind(QHostAddress::LocalHost, 0);
        qint64 total = 0;
        t.restart();
        for (int r = 0; r < 5; ++r) {
            udp.clearLog();
            for (const QByteArray &d : datagrams)
                wsjtx.writeDatagram(d, QHostAddress::LocalHost, udp.boundPort(1));
            // UDP may drop datagrams, so the wait also ends by time; the 30 s are shared by all
            // five rounds, as t is not restarted. The log is emptied before each round, which
            // makes 1000 lines the sign that a burst is complete.
            while (udp.logLines().size() < int(datagrams.size()) && t.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            total += udp.logLines().size();
        }
        report("TFUDP: bursts of 1000 over loopback, received and logged", total, t.nsecsElapsed());
        if (total != 5000)
            std::printf("lost %lld datagrams\n", 5000 - static_cast<long long>(total));
    }
#endif
    return 0;
}
