// wsjtx-sim: plays WSJT-X's side of the UDP link from a scenario file, for trying Kelvoran
// without a radio, for demos and for end-to-end tests. Prints every message it receives back.

#include "Scenario.h"
#include "wsjtx/WsjtxMessages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>
#include <iostream>

using namespace wsjtx;

namespace {

void print(const QString &line)
{
    // std::endl flushes, so a program reading this output through a pipe gets each line while the
    // simulator is still running.
    std::cout << line.toStdString() << std::endl;
}

QString timeText(qint32 ms)
{
    // QTime takes only the milliseconds of one day, and a Reply can carry any number: -5 is shown
    // as 00:00:00.000 and 86400000 as 23:59:59.999.
    return QTime::fromMSecsSinceStartOfDay(qBound(0, ms, 86399999)).toString(QStringLiteral("hh:mm:ss.zzz"));
}

// One UDP socket both sends the scenario and receives the answers. open() comes first, then
// startHeartbeats(), then either play() or burst(). While playing, scheduleNext() sets a timer,
// the timer calls playPeriod(), and that calls scheduleNext() again until the periods run out.
// Each decode is kept in m_sent, where readReplies() looks it up for a Replay or Reply. Everything
// runs on the event loop of one thread, so the shared members need no lock.
class Simulator : public QObject {
public:
    Simulator(Scenario scenario, QHostAddress host, quint16 port, QString ownCall)
        : m_scenario(std::move(scenario)), m_host(host), m_port(port), m_ownCall(std::move(ownCall))
    {
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { readReplies(); });
    }

    bool open(quint16 sourcePort)
    {
        // The local address must be of the same family as the target. It is used only when the
        // target is loopback; for another host the socket listens on every interface, so that
        // answers can get back.
        const QHostAddress local = m_host.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::LocalHostIPv6
                                                                                      : QHostAddress::LocalHost;
        if (!m_socket.bind(m_host.isLoopback() ? local : QHostAddress(QHostAddress::Any), sourcePort)) {
            print(QStringLiteral("cannot bind: %1").arg(m_socket.errorString()));
            return false;
        }
        // localPort() shows the port really in use, which matters when sourcePort was 0.
        print(QStringLiteral("sending to %1:%2 from port %3").arg(m_host.toString()).arg(m_port).arg(m_socket.localPort()));
        return true;
    }

    void startHeartbeats()
    {
        // The timer fires for the first time after 15 seconds, so the first heartbeat is sent by
        // hand.
        heartbeat();
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { heartbeat(); });
        timer->start(15000);
    }

    void sendStatus(const ScenarioStatus &s)
    {
        StatusMessage m;
        m.frequency = m_scenario.dial;
        m.mode = m.txMode = m_scenario.mode;
        m.trPeriod = quint32(m_scenario.periodMs() / 1000); // whole seconds
        // An empty DX call means "unchanged": the last one is sent again and stays remembered.
        // After a status with K1ABC, a status that sets only the Tx flags still reports K1ABC.
        m.dxCall = s.dxCall.isEmpty() ? m_dxCall : s.dxCall;
        m_dxCall = m.dxCall;
        m.report = s.report;
        // Transmitting implies that Tx is enabled, so a scenario needs to give only tx=1.
        m.txEnabled = s.txEnabled || s.transmitting;
        m.transmitting = s.transmitting;
        m.decoding = false;
        m.rxDF = m.txDF = 1500;
        m.deCall = m_ownCall;
        m.deGrid = QStringLiteral("JN05");
        m.dxGrid = s.dxGrid;
        send(buildStatus(m));
        print(QStringLiteral("sent Status: dx %1 report %2 transmitting %3").arg(m.dxCall, m.report).arg(s.transmitting));
    }

    // Plays the scenario from its first period: aligned on the real periods, or every
    // `fastMs` milliseconds when that is not 0.
    void play(int fastMs, bool loop, int lingerMs)
    {
        m_fastMs = fastMs;
        m_loop = loop;
        m_lingerMs = lingerMs;
        // A status without operator state goes out first, so the listener has the dial frequency
        // and mode before the first decode.
        sendStatus({});
        scheduleNext();
    }

    // Ignores the period structure: the decodes of all periods form one list, which is repeated
    // until count is reached, and all carry the same time.
    void burst(int count, int lingerMs)
    {
        std::vector<ScenarioDecode> all;
        for (const auto &p : m_scenario.periods)
            all.insert(all.end(), p.decodes.begin(), p.decodes.end());
        // Keeps the list from being empty, since the loop below takes i modulo its size.
        if (all.empty())
            all.push_back({-10, 0.1, 1000, QStringLiteral("CQ Q1ABC JN05")});
        const QDateTime start = QDateTime::currentDateTimeUtc();
        const quint32 now = static_cast<quint32>(start.time().msecsSinceStartOfDay());
        int sent = 0;
        // With 10 decodes in the list, i = 13 sends number 3 again, and sendDecode() raises its
        // audio frequency by 13 % 7 = 6. Only decodes the socket accepted are counted.
        for (int i = 0; i < count; ++i)
            sent += sendDecode(all[i % all.size()], now, i) ? 1 : 0;
        // The moment the first decode left, for the burst bench.
        print(QStringLiteral("burst: %1 of %2 decodes sent from %3 ms (Unix time)").arg(sent).arg(count).arg(start.toMSecsSinceEpoch()));
        // Quitting goes through a timer, so that answers are still read during the linger time.
        QTimer::singleShot(lingerMs, qApp, &QCoreApplication::quit);
    }

private:
    void heartbeat() { send(buildHeartbeat()); }

    bool send(const QByteArray &datagram)
    {
        // writeDatagram() returns -1 on an error, so anything but the full size counts as failed.
        // Success means only that the system took the datagram, not that it arrived. A failure is
        // printed and the scenario goes on.
        if (m_socket.writeDatagram(datagram, m_host, m_port) != datagram.size()) {
            print(QStringLiteral("send failed: %1").arg(m_socket.errorString()));
            return false;
        }
        return true;
    }

    bool sendDecode(const ScenarioDecode &d, quint32 periodStart, int index)
    {
        DecodeMessage m;
        m.isNew = true;
        m.time = periodStart;
        m.snr = d.snr;
        m.deltaTime = d.dt;
        // The remainder is 0 to 6. Scenario playback passes index 0 and so keeps the file's
        // frequency exactly.
        m.deltaFrequency = static_cast<quint32>(d.df + index % 7); // a burst's decodes all differ a little
        m.mode = m_scenario.modeCharacter();
        m.message = d.message;
        // Bounds the memory of a long loop. At 2000 entries the oldest 1000 go, so the next decode
        // makes 1001; far more than the 200 needed for a Replay always remain.
        if (m_sent.size() >= 2000)
            m_sent.erase(m_sent.begin(), m_sent.begin() + 1000);
        // Stored before sending, so it is remembered even when the send fails.
        m_sent.push_back(m);
        return send(buildDecode(m));
    }

    void sendLogged(const ScenarioLogged &l)
    {
        QsoLoggedMessage m;
        m.dateTimeOff = QDateTime::currentDateTimeUtc();
        // Derived from the end time, not from a second look at the clock, so the two are exactly
        // 120 seconds apart.
        m.dateTimeOn = m.dateTimeOff.addSecs(-120);
        m.dxCall = l.call;
        m.dxGrid = l.grid;
        m.frequency = m_scenario.dial;
        m.mode = m_scenario.mode;
        m.reportSent = l.reportSent;
        m.reportReceived = l.reportReceived;
        m.txPower = QStringLiteral("100");
        send(buildQsoLogged(m));
        print(QStringLiteral("sent QSO logged: %1 %2 %3 %4").arg(l.call, l.grid, l.reportSent, l.reportReceived));
    }

    // Sets at most one timer per call, and playPeriod() calls it only when its own period is done,
    // so periods never overlap.
    void scheduleNext()
    {
        if (m_next >= m_scenario.periods.size()) {
            if (!m_loop) {
                print(QStringLiteral("scenario done"));
                // The socket stays open during the linger time and requests are still answered.
                QTimer::singleShot(m_lingerMs, qApp, &QCoreApplication::quit);
                return;
            }
            m_next = 0;
        }
        // Fast playback ignores the period grid: each period carries the time of day at which its
        // timer fired.
        if (m_fastMs > 0) {
            QTimer::singleShot(m_fastMs, this, [this] {
                playPeriod(static_cast<quint32>(QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay()));
            });
            return;
        }
        // The decodes come near the end of the period in progress, or of the next one: one
        // scenario period per real period.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 start = m_scenario.nextPeriodStart(now, m_lastStart);
        // The delay can't be negative, because nextPeriodStart() never returns a period whose
        // sending moment has passed. For FT8, 10000 ms into a period, it is 12400 - 10000 = 2400
        // ms. A coarse timer may be off by 5 percent, more than a second on a long wait, hence the
        // precise one.
        QTimer::singleShot(start + m_scenario.decodeSecond() - now, Qt::PreciseTimer, this, [this, start] {
            // Must be set before playPeriod(), which ends in scheduleNext() and there reads
            // m_lastStart to pick the following period.
            m_lastStart = start;
            // The remainder of a day gives milliseconds since midnight UTC, the same unit the fast
            // branch passes.
            playPeriod(static_cast<quint32>(start % 86400000));
        });
    }

    void playPeriod(quint32 periodStart)
    {
        // m_next moves on here, so it already points to the following period when scheduleNext()
        // runs, and the line printed below counts from 1.
        const ScenarioPeriod &period = m_scenario.periods[m_next++];
        // The status goes out before the decodes and the logged contacts after them. A period
        // without a status line sends none, and the listener keeps the previous state.
        if (period.status.present)
            sendStatus(period.status);
        for (const ScenarioDecode &d : period.decodes)
            sendDecode(d, periodStart, 0);
        for (const ScenarioLogged &l : period.logged)
            sendLogged(l);
        print(QStringLiteral("period %1 (%2): %3 decodes")
                  .arg(m_next)
                  .arg(timeText(static_cast<qint32>(periodStart)))
                  .arg(period.decodes.size()));
        // Only starts a timer and returns, so a looping scenario doesn't nest calls ever deeper.
        scheduleNext();
    }

    void readReplies()
    {
        // Reads until nothing is pending: readyRead is not signalled again for datagrams left in
        // the queue.
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            Outgoing out;
            // What can't be parsed is shown in hexadecimal and skipped, so one odd datagram
            // doesn't stop the rest.
            if (!parseOutgoing(datagram.data(), out)) {
                print(QStringLiteral("received %1 bytes from port %2, not a message it knows: %3")
                          .arg(datagram.data().size())
                          .arg(datagram.senderPort())
                          .arg(QString::fromLatin1(datagram.data().toHex(' '))));
                continue;
            }
            if (out.type == FreeTextType) {
                print(QStringLiteral("received Free Text: id \"%1\" text \"%2\" send %3")
                          .arg(out.id, out.text, out.send ? QStringLiteral("true") : QStringLiteral("false")));
                continue;
            }
            if (out.type == ReplayType) {
                // As WSJT-X does: every decode of the Band Activity again (the last 200 here), not new.
                print(QStringLiteral("received Replay: id \"%1\"").arg(out.id));
                // The sizes are unsigned, so the comparison has to come before the subtraction:
                // with 150 decodes the loop starts at 0, with 1500 at 1300.
                for (size_t i = m_sent.size() > 200 ? m_sent.size() - 200 : 0; i < m_sent.size(); ++i) {
                    // A copy is changed, so the stored decode stays marked as new. It goes out
                    // through send(), not sendDecode(), which would append to m_sent during this
                    // loop.
                    DecodeMessage again = m_sent[i];
                    again.isNew = false;
                    send(buildDecode(again));
                }
                continue;
            }
            if (out.type == HaltTxType) {
                print(QStringLiteral("received Halt Tx: id \"%1\" auto only %2")
                          .arg(out.id, out.autoTxOnly ? QStringLiteral("true") : QStringLiteral("false")));
                // The default status has both Tx flags off; sendStatus() fills in the remembered
                // DX call, so halting doesn't lose the station.
                ScenarioStatus s;
                sendStatus(s);
                continue;
            }
            if (out.type == HighlightCallsignType) {
                print(QStringLiteral("received Highlight Callsign: id \"%1\" call \"%2\" background %3 foreground %4 last %5")
                          .arg(out.id, out.call,
                               out.background.isValid() ? out.background.name() : QStringLiteral("none"),
                               out.foreground.isValid() ? out.foreground.name() : QStringLiteral("none"),
                               out.highlightLast ? QStringLiteral("true") : QStringLiteral("false")));
                continue;
            }
            // A message that parsed and was none of the types above is taken as a Reply.
            const ReplyFields &r = out.reply;
            print(QStringLiteral("received Reply: id \"%1\" time %2 (%3 ms) snr %4 dt %5 df %6 mode \"%7\" message \"%8\"")
                      .arg(out.id, timeText(r.time))
                      .arg(r.time)
                      .arg(r.snr)
                      .arg(r.deltaTime)
                      .arg(r.deltaFrequency)
                      .arg(r.mode, r.message));
            // As WSJT-X does: the Reply's fields find a decode line (its message may be only the
            // start of the line's), which is then handled as a double-click on that line: the
            // calling station becomes the DX call.
            QString line = r.message;
            // Searched from the newest, so the latest decode wins when several match. Without a
            // match, line keeps the message from the Reply itself.
            for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it) {
                // The stored fields are unsigned and those of the Reply signed; the casts compare
                // them as the same type.
                if (qint32(it->time) == r.time && qint32(it->deltaFrequency) == r.deltaFrequency
                    && it->message.startsWith(r.message)) {
                    line = it->message;
                    break;
                }
            }
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A message of a single word names no calling station, so no status is sent.
            if (words.size() >= 2) {
                ScenarioStatus s;
                // After "CQ DX" or a directed CQ's modifier ("CQ POTA") the call is the third word.
                static const QRegularExpression modifier(QStringLiteral("^[A-Z]{1,4}$"));
                // "CQ POTA K1ABC FN42" has a short word of letters only in second place, so the
                // call is K1ABC, the third word. In "CQ K1ABC FN42" the digit rules the modifier
                // out and the second word is the call.
                const bool directed = words[0] == QLatin1String("CQ") && words.size() >= 3
                    && modifier.match(words[1]).hasMatch();
                // In "Q9ZZ K1ABC FN42" the sender is the second word, too. value(2) gives an empty
                // string if there is no third word, and sendStatus() then keeps the former DX
                // call.
                s.dxCall = directed || words[1] == QLatin1String("DX") ? words.value(2) : words[1];
                s.txEnabled = true;
                sendStatus(s);
            }
        }
    }

    Scenario m_scenario;
    QHostAddress m_host;
    quint16 m_port;
    QString m_ownCall;
    // The last DX call reported; sendStatus() alone reads and changes it.
    QString m_dxCall;
    std::vector<DecodeMessage> m_sent; // the decodes sent, newest last, for the Replies
    QUdpSocket m_socket;
    // Index of the period to play next; equal to the number of periods once the last one was
    // played.
    size_t m_next = 0;
    qint64 m_lastStart = -1; // the start of the real period last played
    // 0 means playing on the real clock.
    int m_fastMs = 0;
    bool m_loop = false;
    int m_lingerMs = 5000;
};

} // namespace

// Returns 2 for a missing or bad scenario or address and 1 when the socket can't be bound;
// otherwise it runs until a linger timer quits the event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wsjtx-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays WSJT-X's UDP traffic from a scenario file (heartbeats, status, decodes at the end of each period) "
        "and prints every Reply and Free Text message it receives back."));
    parser.addHelpOption();
    const QCommandLineOption scenarioOpt(QStringLiteral("scenario"), QStringLiteral("Scenario file."),
                                         QStringLiteral("file"));
    const QCommandLineOption callOpt(QStringLiteral("call"), QStringLiteral("The operator's callsign, for {CALL}."),
                                     QStringLiteral("call"), QStringLiteral("Q9ZZ"));
    const QCommandLineOption hostOpt(QStringLiteral("host"), QStringLiteral("Address to send to (127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port to send to (2237)."),
                                     QStringLiteral("port"), QStringLiteral("2237"));
    const QCommandLineOption sourceOpt(QStringLiteral("source-port"),
                                       QStringLiteral("Port to send from and listen on (0: any free port)."),
                                       QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption fastOpt(QStringLiteral("fast"),
                                     QStringLiteral("Play a period every MS milliseconds instead of on the clock."),
                                     QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption loopOpt(QStringLiteral("loop"), QStringLiteral("Play the scenario again and again."));
    const QCommandLineOption burstOpt(QStringLiteral("burst"), QStringLiteral("Send N decodes at once, then stop."),
                                      QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption lingerOpt(QStringLiteral("linger"),
                                       QStringLiteral("Seconds to keep listening after the last message (5)."),
                                       QStringLiteral("s"), QStringLiteral("5"));
    parser.addOptions({scenarioOpt, callOpt, hostOpt, portOpt, sourceOpt, fastOpt, loopOpt, burstOpt, lingerOpt});
    parser.process(app);

    Scenario scenario;
    // A burst without a scenario draws from the shipped 20 m FT8 one (beside the tool), whose
    // calls all have an entity: every decode of the burst makes a tile.
    QString scenarioPath = parser.value(scenarioOpt);
    // toInt() gives 0 for text that is no number, which counts as no burst here and below.
    if (scenarioPath.isEmpty() && parser.value(burstOpt).toInt() > 0)
        scenarioPath = QCoreApplication::applicationDirPath() + QStringLiteral("/scenarios/20m-ft8.txt");
    if (!scenarioPath.isEmpty()) {
        try {
            // The exception of an unreadable file or a malformed line ends here, before any socket
            // is opened.
            scenario = loadScenario(scenarioPath, parser.value(callOpt));
        } catch (const std::exception &e) {
            std::cerr << "wsjtx-sim: " << e.what() << std::endl;
            return 2;
        }
    } else if (parser.value(burstOpt).toInt() <= 0) {
        std::cerr << "wsjtx-sim: --scenario FILE is needed (or --burst N)" << std::endl;
        return 2;
    }

    const QHostAddress host(parser.value(hostOpt));
    // Only a numeric address is accepted; a host name is not looked up and leaves the address
    // null.
    if (host.isNull()) {
        std::cerr << "wsjtx-sim: not an address: " << parser.value(hostOpt).toStdString() << std::endl;
        return 2;
    }
    // The scenario is moved into the simulator and must not be used in main() after this.
    Simulator sim(std::move(scenario), host, static_cast<quint16>(parser.value(portOpt).toUInt()),
                  parser.value(callOpt));
    if (!sim.open(static_cast<quint16>(parser.value(sourceOpt).toUInt())))
        return 1;
    const int lingerMs = parser.value(lingerOpt).toInt() * 1000;
    // Comes after open(), so the heartbeats already leave from the chosen source port, and before
    // playing, so a heartbeat is the first message sent.
    sim.startHeartbeats();
    if (const int n = parser.value(burstOpt).toInt(); n > 0) {
        // The short delay puts the burst inside the running event loop, a moment after the first
        // heartbeat. Capturing sim by reference holds because it outlives app.exec().
        QTimer::singleShot(100, &sim, [&sim, n, lingerMs] { sim.burst(n, lingerMs); });
    } else {
        // Sends the first status at once, but the periods wait for app.exec(), since their timers
        // need the event loop.
        sim.play(parser.value(fastOpt).toInt(), parser.isSet(loopOpt), lingerMs);
    }
    return app.exec();
}
