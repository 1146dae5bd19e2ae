#include "wsjtx/WsjtxLink.h"
#include "wsjtx/UdpLog.h"
#include "wsjtx/WsjtxReceiver.h"
#include "settings/Clock.h"
#include "settings/KelvoranError.h"
#include "WsjtxFixtures.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>
#include <numeric>

using namespace wsjtx;

namespace {

struct RecordingReceiver : StatusReceiver, DecodeReceiver {
    QStringList calls;
    QString failOnText; // a decode with this text, or a status with this DX call, throws
    void statusReceived(const StatusMessage &s) override
    {
        calls << QStringLiteral("status %1 %2 %3").arg(s.dxCall).arg(s.frequency).arg(boolText(s.transmitting));
        if (!failOnText.isEmpty() && s.dxCall == failOnText)
            throw KelvoranError(QStringLiteral("contact failed"));
    }
    void decodeReceived(const DecodeMessage &d) override
    {
        calls << QStringLiteral("decode %1 %2 %3").arg(d.message, d.mode).arg(d.snr);
        if (!failOnText.isEmpty() && d.message == failOnText)
            throw KelvoranError(QStringLiteral("no prefix matches"));
    }
};

DecodeMessage decode(const QString &text, qint32 snr = -7, quint32 time = 40620000)
{
    DecodeMessage d;
    d.isNew = true;
    d.time = time;
    d.snr = snr;
    d.deltaTime = 0.2;
    d.deltaFrequency = 1200;
    d.mode = QStringLiteral("~");
    d.message = text;
    return d;
}

StatusMessage status(const QString &dxCall, bool transmitting)
{
    StatusMessage s;
    s.frequency = 14074000;
    s.mode = s.txMode = QStringLiteral("FT8");
    s.dxCall = dxCall;
    s.report = QStringLiteral("-6");
    s.transmitting = transmitting;
    s.rxDF = s.txDF = 1500;
    s.deCall = QStringLiteral("Q9ZZ");
    s.deGrid = QStringLiteral("JN05");
    s.dxGrid = QStringLiteral("FN42");
    return s;
}

} // namespace

class TestWsjtxLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bindsBothPortsOnLoopback();
    void heartbeatTurnsListeningOn();
    void statusDrivesTransmitLedAndContact();
    void decodeLinesAndHandOver();
    void failingDecodeWritesErrorAndGoesOn();
    void failingContactEndsTheDatagram();
    void twoMessagesInOneDatagramInOrder();
    void foreignDataIsRefused_data();
    void foreignDataIsRefused();
    void anotherLoopbackPortCannotSteerTheLink();
    void otherHostsOnlyWhenConfigured();
    void answersTheAddressItCameFrom();
    void burstOfThousandDecodes();
    void floodBeyondTheBufferIsCounted();
    void takenPortIsToldWithItsHolder();
    void logKeepsTheNewestLines();
    void freeTextReachesWsjtx();
    void repliesForDecodeLinesOfTheCall();
    void forgedLogLinesAreNeverAnswered();
    void sendingBeforeWsjtxWasHeardFails();
    void clearingEmptiesTheLogAndSaysSo();
    void multicastGroupOverLoopback();
    void listensAnewOrNotAtAll();
    void forwardsEveryDatagramUnchanged();
    void requestsReachWsjtx();

private:
    // Sends from the socket standing for WSJT-X and waits until the log has `lines` lines.
    void sendAndWait(const QByteArray &datagram, int binding, int lines);
    QByteArray receiveAtWsjtx();

    WsjtxLink *udp = nullptr;
    QUdpSocket *wsjtx = nullptr;
    RecordingReceiver receiver;
    int listening = 0;
    QList<bool> transmitting;
    QStringList errors;
};

void TestWsjtxLink::init()
{
    udp = new WsjtxLink(WsjtxLink::Ports{0, 0});
    connect(udp, &WsjtxLink::heartbeat, this, [this] { ++listening; });
    connect(udp, &WsjtxLink::transmitting, this, [this](bool on) { transmitting << on; });
    udp->setStatusReceiver(&receiver);
    udp->setDecodeReceiver(&receiver);
    udp->setErrorOutput([this](const QString &line) { errors << line; });
    wsjtx = new QUdpSocket;
    QVERIFY(wsjtx->bind(QHostAddress::LocalHost, 0));
    receiver = RecordingReceiver();
    listening = 0;
    transmitting.clear();
    errors.clear();
}

void TestWsjtxLink::cleanup()
{
    delete udp;
    delete wsjtx;
}

void TestWsjtxLink::sendAndWait(const QByteArray &datagram, int binding, int lines)
{
    QCOMPARE(wsjtx->writeDatagram(datagram, QHostAddress::LocalHost, udp->boundPort(binding)), datagram.size());
    QTRY_VERIFY2_WITH_TIMEOUT(udp->logLines().size() == lines, qPrintable(udp->logLines().join('|')), 30000);
}

QByteArray TestWsjtxLink::receiveAtWsjtx()
{
    // The link has written its datagrams to loopback before it returns; a long wait only
    // guards a loaded machine.
    if (!wsjtx->hasPendingDatagrams() && !wsjtx->waitForReadyRead(30000))
        return {};
    return wsjtx->receiveDatagram().data();
}

void TestWsjtxLink::bindsBothPortsOnLoopback()
{
    QVERIFY(udp->boundPort(0) != 0);
    QVERIFY(udp->boundPort(1) != 0);
    const QStringList lines = udp->logLines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("UDP server status: listening on 127.0.0.1:%1").arg(udp->boundPort(0)));
    QVERIFY(lines[1].startsWith(QStringLiteral("UDP server status: ")));
    QVERIFY(!udp->acceptsOtherHosts());
    // The second binding is 127.0.0.1, with ::1 on the same port where the system has IPv6.
    QVERIFY(udp->boundPort(2) == 0 || udp->boundPort(2) == udp->boundPort(1));
    udp->clearLog();
    sendAndWait(buildClear(), 1, 1);
    // A port already taken is reported in the log, and the program goes on.
    WsjtxLink second(WsjtxLink::Ports{udp->boundPort(0), udp->boundPort(1)});
    QCOMPARE(second.boundPort(0), quint16(0));
    QVERIFY(second.logLines().first().startsWith(QStringLiteral("UDP server exception: 127.0.0.1:")));
}

void TestWsjtxLink::heartbeatTurnsListeningOn()
{
    udp->clearLog();
    QCOMPARE(udp->ReplyPort, quint16(0));
    QCOMPARE(wsjtx->writeDatagram(wsjtxFixture(QStringLiteral("heartbeat.hex")), QHostAddress::LocalHost,
                                  udp->boundPort(0)),
             qint64(39));
    QTRY_COMPARE_WITH_TIMEOUT(listening, 1, 30000);
    QCOMPARE(udp->ReplyPort, wsjtx->localPort());
    QVERIFY(udp->logLines().isEmpty());
    QVERIFY(transmitting.isEmpty());
}

void TestWsjtxLink::statusDrivesTransmitLedAndContact()
{
    udp->clearLog();
    sendAndWait(buildStatus(status(QStringLiteral("K1ABC"), true)), 1, 1);
    QCOMPARE(udp->logLines().last(), statusLine(status(QStringLiteral("K1ABC"), true)));
    sendAndWait(buildStatus(status(QStringLiteral("K1ABC"), false)), 0, 2);
    QCOMPARE(transmitting, (QList<bool>{true, false}));
    QCOMPARE(receiver.calls, (QStringList{"status K1ABC 14074000 -1", "status K1ABC 14074000 0"}));
    QCOMPARE(listening, 0);
    // The captured status of WSJT-X itself.
    sendAndWait(wsjtxFixture(QStringLiteral("status.hex")), 1, 3);
    QCOMPARE(udp->logLines().last(),
             QStringLiteral("Status: Frequency: 14074000 Mode: FT8 DX Call: K1ABC Report: -6 TX Mode: FT8 "
                            "TX Enabled: 0 Transmitting: 0 Decoding: 0 RXDF: 1500 TXDF: 1500 DECall: DL9ABC "
                            "DEGrid: JO62QM DXGrid: FN42"));
}

void TestWsjtxLink::decodeLinesAndHandOver()
{
    udp->clearLog();
    sendAndWait(wsjtxFixture(QStringLiteral("decode.hex")), 1, 1);
    QCOMPARE(udp->logLines().last(),
             QStringLiteral("Decode: -1 1117 -7 0 1200 ~ DL9ABC K1ABC FN42 11:17:00 0 40620000"));
    // A one-word text gets its line and is handed over; the filter drops it.
    sendAndWait(buildDecode(decode(QStringLiteral("CQ"))), 0, 2);
    sendAndWait(buildClear(), 0, 3);
    QCOMPARE(udp->logLines().last(), QStringLiteral("Clear"));
    sendAndWait(buildHeader(4), 0, 4);
    QCOMPARE(udp->logLines().last(), QStringLiteral("Unrecognized message type:4"));
    QsoLoggedMessage qso;
    qso.dateTimeOff = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    qso.dxCall = QStringLiteral("K1ABC");
    sendAndWait(buildQsoLogged(qso), 0, 5);
    QVERIFY(udp->logLines().last().startsWith(QStringLiteral("QSO logged: Date:02-Jan-2026 03:04:05 DX Call:K1ABC ")));
    QCOMPARE(receiver.calls, (QStringList{"decode DL9ABC K1ABC FN42 ~ -7", "decode CQ ~ -7"}));
}

void TestWsjtxLink::failingDecodeWritesErrorAndGoesOn()
{
    udp->clearLog();
    receiver.failOnText = QStringLiteral("CQ ZZ0ZZ");
    sendAndWait(buildDecode(decode(QStringLiteral("CQ ZZ0ZZ"))).chopped(2) + buildDecode(decode(QStringLiteral("CQ Q1ABC"))),
                0, 2);
    QCOMPARE(errors, QStringList{"ERROR : no prefix matches"});
    QCOMPARE(receiver.calls.size(), 2);
}

void TestWsjtxLink::failingContactEndsTheDatagram()
{
    udp->clearLog();
    receiver.failOnText = QStringLiteral("K1ABC");
    // The fields the program reads, without the trailing ones: the clear follows at once.
    const QByteArray statusBytes = buildStatus(status(QStringLiteral("K1ABC"), true)).chopped(30);
    sendAndWait(statusBytes + buildClear(), 0, 2);
    QCOMPARE(udp->logLines().last(), QStringLiteral("UDP server exception: contact failed"));
    QVERIFY(transmitting.isEmpty()); // the rest of the datagram is not handled
}

void TestWsjtxLink::twoMessagesInOneDatagramInOrder()
{
    udp->clearLog();
    // A status whose fields are all read, then a decode.
    const QByteArray first = wsjtxFixture(QStringLiteral("status.hex")).left(98);
    sendAndWait(first + buildDecode(decode(QStringLiteral("CQ Q1ABC JN05"))), 1, 2);
    QVERIFY(udp->logLines()[0].startsWith(QStringLiteral("Status: ")));
    QVERIFY(udp->logLines()[1].startsWith(QStringLiteral("Decode: ")));
    QCOMPARE(receiver.calls, (QStringList{"status K1ABC 14074000 0", "decode CQ Q1ABC JN05 ~ -7"}));
    // A message cut short after a complete one: the first keeps its effects.
    sendAndWait(buildDecode(decode(QStringLiteral("CQ Q2ABC"))).chopped(2) + buildStatus(status("X", true)).left(60),
                0, 3);
    QTest::qWait(50);
    QCOMPARE(udp->logLines().size(), 3);
    QCOMPARE(transmitting, QList<bool>{false});
}

void TestWsjtxLink::foreignDataIsRefused_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one junk byte") << QByteArray("x");
    QTest::newRow("3 bytes") << hexBytes("adbccb");
    QTest::newRow("magic at an odd offset") << QByteArray("x") + buildClear();
    QTest::newRow("schema 3") << hexBytes("adbccbda 00000003 00000003 00000000");
    QTest::newRow("negative string length") << hexBytes("adbccbda 00000002 00000003 fffffff0");
    QTest::newRow("status cut in the middle") << wsjtxFixture(QStringLiteral("status.hex")).left(70);
}

// What is not a WSJT-X datagram changes nothing, not even the reply port, and says so once.
void TestWsjtxLink::foreignDataIsRefused()
{
    QFETCH(QByteArray, datagram);
    udp->clearLog();
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::LocalHost, 0));
    other.writeDatagram(datagram, QHostAddress::LocalHost, udp->boundPort(0));
    QTRY_COMPARE_WITH_TIMEOUT(udp->logLines().size(), 1, 30000);
    QCOMPARE(udp->logLines()[0], QStringLiteral("UDP server status: refused a datagram from 127.0.0.1:%1 (not a WSJT-X datagram)")
                                     .arg(other.localPort()));
    QCOMPARE(udp->ReplyPort, quint16(0));
    QCOMPARE(listening, 0);
    QVERIFY(transmitting.isEmpty());
    QVERIFY(receiver.calls.isEmpty());
}

// WSJT-X is the first source of a well-formed datagram. Another program on this computer, on
// another port, can neither move the replies nor set the contact while WSJT-X is heard; it
// takes over once WSJT-X closed or has been silent for half a minute.
void TestWsjtxLink::anotherLoopbackPortCannotSteerTheLink()
{
    ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
    Clock::install(&clock);
    const auto restore = qScopeGuard([] { Clock::install(nullptr); });
    udp->clearLog();
    sendAndWait(buildHeartbeat(), 1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(listening, 1, 30000);
    QCOMPARE(udp->ReplyPort, wsjtx->localPort());

    QUdpSocket attacker;
    QVERIFY(attacker.bind(QHostAddress::LocalHost, 0));
    const QList<QByteArray> forged{QByteArray("x"), buildStatus(status(QStringLiteral("HELLO"), true)),
                                   buildHeartbeat(), buildDecode(decode(QStringLiteral("CQ Q1AB JN05")))};
    for (int binding : {0, 1})
        for (const QByteArray &d : forged)
            attacker.writeDatagram(d, QHostAddress::LocalHost, udp->boundPort(binding));
    // WSJT-X's own datagram after them on each binding: when it is logged, they were handled.
    sendAndWait(buildClear(), 0, 2);
    sendAndWait(buildClear(), 1, 3);
    QCOMPARE(udp->ReplyPort, wsjtx->localPort());
    QCOMPARE(listening, 1);
    QVERIFY(receiver.calls.isEmpty());
    QVERIFY(transmitting.isEmpty());
    // Eight refusals, one line: the first.
    QCOMPARE(udp->logLines().filter(QStringLiteral("refused")).size(), 1);
    QVERIFY(udp->logLines()[0].contains(QStringLiteral("127.0.0.1:%1").arg(attacker.localPort())));
    udp->sentToWsjtxFreeText(QStringLiteral("RRR 73"));
    Outgoing out;
    QVERIFY(parseOutgoing(receiveAtWsjtx(), out));
    QCOMPARE(out.text, QStringLiteral("RRR 73"));

    // Ten seconds on, the next refusal writes a line again and counts the quiet ones.
    clock.now = clock.now.addSecs(10);
    sendAndWait(buildClear(), 0, 4); // WSJT-X still heard
    attacker.writeDatagram(forged[1], QHostAddress::LocalHost, udp->boundPort(0));
    QTRY_COMPARE_WITH_TIMEOUT(udp->logLines().size(), 5, 30000);
    QVERIFY(udp->logLines().last().endsWith(QStringLiteral("; 7 more refused since the last such line")));

    // WSJT-X silent for 30 s: a new WSJT-X is welcome.
    clock.now = clock.now.addSecs(30);
    attacker.writeDatagram(forged[1], QHostAddress::LocalHost, udp->boundPort(0));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.calls.size(), 1, 30000);
    QCOMPARE(udp->ReplyPort, attacker.localPort());
    // The old one closes nothing of the new one's; the new one's Close frees the place.
    attacker.writeDatagram(buildClose(), QHostAddress::LocalHost, udp->boundPort(0));
    QTRY_VERIFY_WITH_TIMEOUT(udp->logLines().last() == QStringLiteral("Unrecognized message type:6"), 30000);
    sendAndWait(buildHeartbeat(), 0, udp->logLines().size());
    QTRY_COMPARE_WITH_TIMEOUT(udp->ReplyPort, wsjtx->localPort(), 30000);
}

void TestWsjtxLink::otherHostsOnlyWhenConfigured()
{
    // No datagram leaves this computer: the handler is called as the socket would call it.
    const QHostAddress lan(QStringLiteral("192.0.2.7"));
    udp->clearLog();
    udp->IdUDPServer1UDPRead(buildStatus(status(QStringLiteral("HELLO"), true)), lan, 2237);
    QCOMPARE(udp->logLines(),
             QStringList{QStringLiteral("UDP server status: refused a datagram from 192.0.2.7:2237 (another host; set "
                                        "the address of the Network preferences to accept it)")});
    QVERIFY(receiver.calls.isEmpty());
    QCOMPARE(udp->ReplyPort, quint16(0));

    WsjtxLink open(WsjtxLink::Ports{0, 0, QHostAddress(QHostAddress::AnyIPv4)});
    QVERIFY(open.acceptsOtherHosts());
    QVERIFY(open.boundPort(1) != 0);
    open.setStatusReceiver(&receiver);
    open.IdUDPServer1UDPRead(buildStatus(status(QStringLiteral("K1ABC"), false)), lan, 2237);
    QCOMPARE(receiver.calls, QStringList{"status K1ABC 14074000 0"});
    QCOMPARE(open.ReplyAddress, lan);
    QCOMPARE(open.ReplyPort, quint16(2237));
}

void TestWsjtxLink::answersTheAddressItCameFrom()
{
    if (udp->boundPort(2) == 0)
        QSKIP("no IPv6 loopback on this system");
    QUdpSocket v6;
    QVERIFY(v6.bind(QHostAddress::LocalHostIPv6, 0));
    v6.writeDatagram(buildHeartbeat(), QHostAddress::LocalHostIPv6, udp->boundPort(2));
    QTRY_COMPARE_WITH_TIMEOUT(listening, 1, 30000);
    QCOMPARE(udp->ReplyAddress, QHostAddress(QHostAddress::LocalHostIPv6));
    udp->sentToWsjtxFreeText(QStringLiteral("TEST"));
    QVERIFY(v6.hasPendingDatagrams() || v6.waitForReadyRead(30000));
    Outgoing out;
    QVERIFY(parseOutgoing(v6.receiveDatagram().data(), out));
    QCOMPARE(out.text, QStringLiteral("TEST"));
    QVERIFY(!wsjtx->hasPendingDatagrams());
}

void TestWsjtxLink::burstOfThousandDecodes()
{
    udp->clearLog();
    udp->setDecodeReceiver(nullptr);
    constexpr int count = 1000;
    for (int i = 0; i < count; ++i) {
        const QByteArray d = buildDecode(decode(QStringLiteral("CQ Q%1ABC JN05").arg(i), -20 + i % 30));
        QCOMPARE(wsjtx->writeDatagram(d, QHostAddress::LocalHost, udp->boundPort(i % 2)), d.size());
    }
    QTRY_COMPARE_WITH_TIMEOUT(udp->logLines().size(), count, 60000);
    // Every decode arrived, none twice.
    QSet<QString> texts;
    for (const QString &line : udp->logLines())
        texts.insert(logWords(line).value(8));
    QCOMPARE(texts.size(), count);
}

void TestWsjtxLink::floodBeyondTheBufferIsCounted()
{
    // Sent while the link cannot read (no event loop turns): far more than any receive buffer
    // holds, so the system drops part of them. What arrived and what was counted lost add up
    // to what was sent, and the UDP window says how many were lost.
    udp->setDecodeReceiver(nullptr);
    int heard = 0;
    QList<int> lost;
    connect(udp, &WsjtxLink::datagramHeard, this, [&] { ++heard; });
    connect(udp, &WsjtxLink::datagramsLost, this, [&](int count) { lost << count; });
    // The lines as the UDP window receives them: a loss noticed in the middle of the drain is
    // followed by more decode lines than the link's own window of lines keeps.
    QStringList lossLines;
    connect(udp, &WsjtxLink::logLineAdded, this, [&](const QString &line) {
        if (line.contains(QStringLiteral("datagrams lost")))
            lossLines << line;
    });
    const QByteArray d = buildDecode(decode(QStringLiteral("CQ Q1ABC JN05")));
    constexpr int count = 60000;
    for (int i = 0; i < count; ++i)
        QCOMPARE(wsjtx->writeDatagram(d, QHostAddress::LocalHost, udp->boundPort(1)), d.size());
    QTRY_VERIFY_WITH_TIMEOUT(heard + qint64(udp->lostDatagrams()) == count, 120000);
    QVERIFY(udp->lostDatagrams() > 0);
    QCOMPARE(std::accumulate(lost.cbegin(), lost.cend(), qint64(0)), qint64(udp->lostDatagrams()));
    // The line is written when the link notices the loss, which may be a turn after the count.
    QTRY_COMPARE_WITH_TIMEOUT(lossLines.size(), lost.size(), 120000);
    QVERIFY2(lossLines.last().contains(QStringLiteral("%1 lost since listening").arg(udp->lostDatagrams())),
             qPrintable(lossLines.last()));
}

void TestWsjtxLink::takenPortIsToldWithItsHolder()
{
    // Another program (here a socket of this test) holds the port: the link says so in the UDP
    // window and names it, and awaits WSJT-X on the port asked for, not on port 0.
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::LocalHost, 0));
    const quint16 port = other.localPort();
    WsjtxLink second(WsjtxLink::Ports{0, port});
    QCOMPARE(second.boundPort(1), quint16(0));
    QCOMPARE(second.awaitedPort(), port);
    QCOMPARE(second.takenPorts().size(), 1);
    const WsjtxLink::TakenPort taken = second.takenPorts().first();
    QCOMPARE(taken.port, port);
    QCOMPARE(taken.holders.size(), 1);
    QCOMPARE(taken.holders.first().pid, QCoreApplication::applicationPid());
    QVERIFY(!taken.holders.first().thisProgram); // this process, not another copy
    const QStringList lines = second.logLines().filter(QStringLiteral("is taken by another program"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("(pid %1)").arg(QCoreApplication::applicationPid())),
             qPrintable(lines.first()));

    // Once the port is free, listening anew takes it and the problem is gone.
    other.close();
    second.listen(WsjtxLink::Ports{0, port});
    QCOMPARE(second.boundPort(1), port);
    QVERIFY(second.takenPorts().isEmpty());
}

void TestWsjtxLink::logKeepsTheNewestLines()
{
    udp->clearLog();
    udp->setDecodeReceiver(nullptr);
    const int count = WsjtxLink::MaxLogLines + 10;
    for (int i = 0; i < count; ++i)
        udp->IdUDPServer1UDPRead(buildDecode(decode(QStringLiteral("CQ Q%1ABC JN05").arg(i))), 50000);
    const QStringList lines = udp->logLines();
    QCOMPARE(lines.size(), WsjtxLink::MaxLogLines);
    QCOMPARE(logWords(lines.first()).value(8), QStringLiteral("Q10ABC"));
    QCOMPARE(logWords(lines.last()).value(8), QStringLiteral("Q%1ABC").arg(count - 1));
}

void TestWsjtxLink::freeTextReachesWsjtx()
{
    wsjtx->writeDatagram(wsjtxFixture(QStringLiteral("heartbeat.hex")), QHostAddress::LocalHost, udp->boundPort(0));
    QTRY_COMPARE_WITH_TIMEOUT(listening, 1, 30000);
    udp->sentToWsjtxFreeText(QStringLiteral("TEST"));
    QCOMPARE(receiveAtWsjtx().toHex(' '),
             hexBytes("adbccbda 00000002 00000009 00000006 57534a542d58 00000004 54455354 ff").toHex(' '));
}

void TestWsjtxLink::repliesForDecodeLinesOfTheCall()
{
    udp->clearLog();
    sendAndWait(buildDecode(decode(QStringLiteral("CQ Q1AB JN05"), -7, 40620000)), 0, 1);
    sendAndWait(buildDecode(decode(QStringLiteral("CQ XQ1AB JN05"), -3)), 0, 2);
    sendAndWait(buildStatus(status(QStringLiteral("Q1AB"), false)), 0, 3);
    sendAndWait(buildDecode(decode(QStringLiteral("Q9ZZ Q1AB R-05"), 2, 40635000)), 0, 4);
    // Replies go to the port of the last datagram, a heartbeat here, from a WSJT-X started
    // again after the first one closed.
    sendAndWait(buildClose(), 0, 5);
    auto *later = new QUdpSocket;
    QVERIFY(later->bind(QHostAddress::LocalHost, 0));
    later->writeDatagram(buildHeartbeat(), QHostAddress::LocalHost, udp->boundPort(1));
    QTRY_COMPARE_WITH_TIMEOUT(udp->ReplyPort, later->localPort(), 30000);
    delete wsjtx;
    wsjtx = later;
    udp->sentWsjtxMT4(QStringLiteral("Q1AB"));

    QList<ReplyFields> replies;
    for (QByteArray d = receiveAtWsjtx(); !d.isEmpty();
         d = wsjtx->hasPendingDatagrams() ? wsjtx->receiveDatagram().data() : QByteArray()) {
        Outgoing out;
        QVERIFY(parseOutgoing(d, out));
        QCOMPARE(out.type, 4);
        QCOMPARE(d, buildReply(out.reply)); // exactly one Reply per datagram
        replies << out.reply;
    }
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies[0].time, 40620000);
    QCOMPARE(replies[0].snr, -7);
    QCOMPARE(replies[0].deltaTime, 0.2);
    QCOMPARE(replies[0].deltaFrequency, 1200);
    QCOMPARE(replies[0].mode, QStringLiteral("~"));
    QCOMPARE(replies[0].message, QStringLiteral("CQ Q1AB JN05"));
    QCOMPARE(replies[1].time, 40635000);
    QCOMPARE(replies[1].snr, 2);
    QCOMPARE(replies[1].message, QStringLiteral("Q9ZZ Q1AB R-05"));
}

// A decode text that holds a line break and a forged decode line: it stays one line of the log,
// and the reply answers the decode as it arrived, never what its text or another line claims.
void TestWsjtxLink::forgedLogLinesAreNeverAnswered()
{
    udp->clearLog();
    const QString forgery = QStringLiteral("Decode: -1 1117 30 0 9999 ~ Q1AB JN05 11:17:00 0 40620000");
    sendAndWait(buildDecode(decode(QStringLiteral("CQ Q1AB JN05\n") + forgery)), 0, 1);
    udp->appendLog(forgery);
    QCOMPARE(udp->logLines().size(), 2);
    QVERIFY(!udp->logLines()[0].contains(QLatin1Char('\n')));
    QVERIFY(udp->logLines()[0].contains(QStringLiteral("JN05\uFFFDDecode:")));
    udp->sentWsjtxMT4(QStringLiteral("Q1AB"));
    Outgoing out;
    QVERIFY(parseOutgoing(receiveAtWsjtx(), out));
    QCOMPARE(out.reply.snr, -7);
    QCOMPARE(out.reply.deltaFrequency, 1200);
    QVERIFY(out.reply.message.startsWith(QStringLiteral("CQ Q1AB JN05\uFFFDDecode:")));
    QVERIFY(!wsjtx->waitForReadyRead(200)); // one decode, one reply
}

void TestWsjtxLink::sendingBeforeWsjtxWasHeardFails()
{
    QCOMPARE(udp->ReplyPort, quint16(0));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, udp->sentToWsjtxFreeText(QStringLiteral("TEST")));
}

void TestWsjtxLink::clearingEmptiesTheLogAndSaysSo()
{
    QSignalSpy added(udp, &WsjtxLink::logLineAdded);
    QSignalSpy cleared(udp, &WsjtxLink::logCleared);
    sendAndWait(buildClear(), 0, 3);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0][0].toString(), QStringLiteral("Clear"));
    udp->clearLog();
    QCOMPARE(cleared.size(), 1);
    QVERIFY(udp->logLines().isEmpty());
}

void TestWsjtxLink::multicastGroupOverLoopback()
{
    // WSJT-X's multicast mode: it sends to the group, every listener of the group hears it, and
    // the link answers WSJT-X's own address and port.
    const QHostAddress group(QStringLiteral("239.255.77.23"));
    WsjtxLink link(WsjtxLink::Ports{0, 0, group});
    if (link.boundPort(1) == 0 || !link.multicastInterfaces().contains(QStringLiteral("lo")))
        QSKIP("the group could not be joined on the loopback interface");
    QVERIFY(link.acceptsOtherHosts());
    int heard = 0;
    connect(&link, &WsjtxLink::heartbeat, this, [&] { ++heard; });
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    sender.setMulticastInterface(QNetworkInterface::interfaceFromName(QStringLiteral("lo")));
    sender.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    if (sender.writeDatagram(buildHeartbeat(), group, link.boundPort(1)) < 0)
        QSKIP(qPrintable(QStringLiteral("the kernel refuses multicast on lo: ") + sender.errorString()));
    if (!QTest::qWaitFor([&] { return heard > 0; }, 20000))
        QSKIP("the kernel does not deliver multicast on lo");
    QCOMPARE(link.ReplyPort, sender.localPort());
    link.sentToWsjtxFreeText(QStringLiteral("TEST"));
    QVERIFY(sender.hasPendingDatagrams() || sender.waitForReadyRead(30000));
    const QNetworkDatagram answer = sender.receiveDatagram();
    Outgoing out;
    QVERIFY(parseOutgoing(answer.data(), out));
    QCOMPARE(out.text, QStringLiteral("TEST"));
    QCOMPARE(answer.destinationAddress().isMulticast(), false); // to WSJT-X itself, not to the group
}

void TestWsjtxLink::listensAnewOrNotAtAll()
{
    wsjtx->writeDatagram(buildHeartbeat(), QHostAddress::LocalHost, udp->boundPort(1));
    QTRY_COMPARE_WITH_TIMEOUT(listening, 1, 30000);
    QVERIFY(udp->ReplyPort != 0);
    // Turned off: nothing listens, WSJT-X is forgotten.
    udp->listen(WsjtxLink::Ports{0, 0, QHostAddress(QHostAddress::LocalHost), false});
    for (int binding : {0, 1, 2})
        QCOMPARE(udp->boundPort(binding), quint16(0));
    QCOMPARE(udp->ReplyPort, quint16(0));
    QVERIFY(udp->logLines().last().contains(QStringLiteral("not listening")));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, udp->sentToWsjtxFreeText(QStringLiteral("X")));
    // Another port and every interface: heard there.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    udp->listen(WsjtxLink::Ports{0, port, QHostAddress(QHostAddress::AnyIPv4)});
    QCOMPARE(udp->boundPort(1), port);
    QVERIFY(udp->acceptsOtherHosts());
    wsjtx->writeDatagram(buildHeartbeat(), QHostAddress::LocalHost, port);
    QTRY_COMPARE_WITH_TIMEOUT(listening, 2, 30000);
    QCOMPARE(udp->ReplyPort, wsjtx->localPort());
}

void TestWsjtxLink::forwardsEveryDatagramUnchanged()
{
    QUdpSocket second; // another program beside Kelvoran
    QVERIFY(second.bind(QHostAddress::LocalHost, 0));
    // The link's own ports would send every datagram round again: refused.
    const QList<quint16> refused = udp->setForwardPorts({second.localPort(), udp->boundPort(1), udp->boundPort(0)});
    QCOMPARE(refused, (QList<quint16>{udp->boundPort(1), udp->boundPort(0)}));
    QCOMPARE(udp->forwardPorts(), QList<quint16>{second.localPort()});
    QCOMPARE(udp->logLines().filter(QStringLiteral("refused: Kelvoran listens on it")).size(), 2);
    const QByteArray datagrams[] = {buildHeartbeat(), buildDecode(decode(QStringLiteral("CQ K1ABC FN42"))),
                                    buildStatus(status(QStringLiteral("K1ABC"), false))};
    for (const QByteArray &d : datagrams)
        QCOMPARE(wsjtx->writeDatagram(d, QHostAddress::LocalHost, udp->boundPort(1)), d.size());
    for (const QByteArray &d : datagrams) {
        QTRY_VERIFY_WITH_TIMEOUT(second.hasPendingDatagrams(), 30000); // the link reads in the event loop
        QCOMPARE(second.receiveDatagram().data(), d);
    }
    // Another source while WSJT-X is heard is refused, and not forwarded.
    QUdpSocket intruder;
    QVERIFY(intruder.bind(QHostAddress::LocalHost, 0));
    intruder.writeDatagram(buildHeartbeat(QStringLiteral("OTHER")), QHostAddress::LocalHost, udp->boundPort(1));
    QTRY_VERIFY_WITH_TIMEOUT(!udp->logLines().filter(QStringLiteral("refused a datagram")).isEmpty(), 30000);
    QVERIFY(!second.hasPendingDatagrams());
    udp->setForwardPorts({});
    QVERIFY(udp->forwardPorts().isEmpty());
}

void TestWsjtxLink::requestsReachWsjtx()
{
    // Before WSJT-X is heard nothing is highlighted (and nothing to clear later).
    udp->highlightCallsign(QStringLiteral("Q1OLD"), Qt::red, Qt::white);
    udp->replayWhenHeard();
    wsjtx->writeDatagram(buildHeartbeat(), QHostAddress::LocalHost, udp->boundPort(1));
    QTRY_COMPARE_WITH_TIMEOUT(listening, 1, 30000);
    QVERIFY(!wsjtx->hasPendingDatagrams());
    // The first status brings the Replay, once.
    udp->clearLog();
    sendAndWait(buildStatus(status(QString(), false)), 1, 1);
    QCOMPARE(receiveAtWsjtx(), buildReplay());
    sendAndWait(buildStatus(status(QString(), false)), 1, 2);
    udp->haltTx();
    QCOMPARE(receiveAtWsjtx(), buildHaltTx(false));
    udp->highlightCallsign(QStringLiteral("K1ABC"), Qt::red, Qt::white);
    udp->highlightCallsign(QStringLiteral("K1ABC"), Qt::green, Qt::black);
    udp->highlightCallsign(QStringLiteral("Q2JPN"), Qt::blue, Qt::white);
    QCOMPARE(receiveAtWsjtx(), buildHighlightCallsign(QStringLiteral("K1ABC"), Qt::red, Qt::white));
    QCOMPARE(receiveAtWsjtx(), buildHighlightCallsign(QStringLiteral("K1ABC"), Qt::green, Qt::black));
    QCOMPARE(receiveAtWsjtx(), buildHighlightCallsign(QStringLiteral("Q2JPN"), Qt::blue, Qt::white));
    // Closing clears each call once.
    udp->clearHighlights();
    QCOMPARE(receiveAtWsjtx(), buildHighlightCallsign(QStringLiteral("K1ABC"), QColor(), QColor()));
    QCOMPARE(receiveAtWsjtx(), buildHighlightCallsign(QStringLiteral("Q2JPN"), QColor(), QColor()));
    QVERIFY(!wsjtx->hasPendingDatagrams());
}

QTEST_GUILESS_MAIN(TestWsjtxLink)
#include "TestWsjtxLink.moc"
