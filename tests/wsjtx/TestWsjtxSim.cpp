// The simulator against the listening program: the UDP log fills with the scenario's decodes,
// and a macro button press comes back to the simulator as a Free Text message.
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/QsoSession.h"
#include "macro/TFMacro.h"
#include "wsjtx/WsjtxLink.h"

#include <QProcess>
#include <QPushButton>
#include <QtTest>

class TestWsjtxSim : public QObject {
    Q_OBJECT
private slots:
    // The simulator must still be running when the button is pressed, so the click comes right
    // after the third RR73 line and inside the three seconds of linger.
    void scenarioReachesTheLogAndMacroComesBack();
    void burst();
    void ft4Scenario();
};

void TestWsjtxSim::scenarioReachesTheLogAndMacroComesBack()
{
    TestDataTree tree;
    // Written before TFMacro is constructed, so the button's text is in place when the macros come
    // up.
    tree.writeFile(QStringLiteral("init/macro.ini"), "[macro]\nBFREE1=QRT 73\n");
    // Port 0 lets the system pick free ports, so parallel runs don't collide; boundPort() then
    // gives the real number to hand to the simulator.
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    int listening = 0;
    // Connected before the simulator starts, because it sends its first heartbeat at once and the
    // next one only 15 seconds later.
    QObject::connect(&udp, &WsjtxLink::heartbeat, [&] { ++listening; });
    QsoSession session;
    TFMacro macros(session, {.sendFreeText = [&](const QString &t) { udp.sentToWsjtxFreeText(t); }});
    udp.clearLog();

    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(WSJTX_SIM),
              {QStringLiteral("--scenario"), QStringLiteral(KELVORAN_SOURCE_DIR "/tools/wsjtx-sim/scenarios/20m-ft8.txt"),
               QStringLiteral("--call"), QStringLiteral("Q9ZZ"), QStringLiteral("--port"),
               QString::number(udp.boundPort(1)), QStringLiteral("--fast"), QStringLiteral("50"),
               QStringLiteral("--linger"), QStringLiteral("3")});
    QVERIFY(sim.waitForStarted());
    // The QTRY macros keep the event loop running while they wait, which is what lets the
    // datagrams be read and logged.
    QTRY_VERIFY_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral("RR73")).size() >= 3, 60000);
    QCOMPARE(listening, 1);
    const QStringList decodes = udp.logLines().filter(QStringLiteral("Decode: "));
    // The scenario's {CALL} has become Q9ZZ through --call, and "~" is the character the simulator
    // sends for FT8.
    QVERIFY(decodes.filter(QStringLiteral(" ~ Q9ZZ K1ABC FN42 ")).size() == 1);
    QVERIFY(decodes.filter(QStringLiteral(" ~ EA8/G4XYZ EA8ZZ R-11 ")).size() == 1);
    QVERIFY(!udp.logLines().filter(QStringLiteral("Status: Frequency: 14074000 Mode: FT8 DX Call: K1ABC")).isEmpty());

    // The click runs the sendFreeText lambda, which sends the text back over the same link.
    QTest::mouseClick(control<QPushButton>(&macros, "BFree1"), Qt::LeftButton);
    // The output is read only once the simulator has quit by itself, so it is complete.
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 60000);
    const QString out = QString::fromUtf8(sim.readAll());
    QVERIFY2(out.contains(QStringLiteral("received Free Text: id \"WSJT-X\" text \"QRT 73\" send true")), qPrintable(out));
}

void TestWsjtxSim::burst()
{
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    udp.clearLog();
    QProcess sim;
    // With --linger 0 the simulator quits as soon as its burst is out. This run uses the first
    // bound port, the scenario tests the second.
    sim.start(QStringLiteral(WSJTX_SIM), {QStringLiteral("--burst"), QStringLiteral("1000"), QStringLiteral("--port"),
                                          QString::number(udp.boundPort(0)), QStringLiteral("--linger"),
                                          QStringLiteral("0")});
    QVERIFY(sim.waitForStarted());
    // All 1000 datagrams must arrive: a single lost one keeps the count short until the timeout
    // fails the test.
    QTRY_COMPARE_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral("Decode: ")).size(), 1000, 60000);
    // Without a scenario the burst draws from the shipped one: calls with an entity.
    QVERIFY(!udp.logLines().filter(QStringLiteral("CQ DL1ABC JO62")).isEmpty());
    // The simulator may have exited long before the last datagram was logged: waitForFinished
    // answers false for a process that is already gone, so ask for its state instead.
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 60000);
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
}

void TestWsjtxSim::ft4Scenario()
{
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    QList<wsjtx::StatusMessage> statuses;
    QObject::connect(&udp, &WsjtxLink::statusHeard, [&](const wsjtx::StatusMessage &s) { statuses << s; });
    udp.clearLog();
    QProcess sim;
    // The long linger keeps the simulator alive to answer the requests below; the test ends it
    // with kill().
    sim.start(QStringLiteral(WSJTX_SIM),
              {QStringLiteral("--scenario"), QStringLiteral(KELVORAN_SOURCE_DIR "/tools/wsjtx-sim/scenarios/20m-ft4.txt"),
               QStringLiteral("--call"), QStringLiteral("Q9ZZ"), QStringLiteral("--port"),
               QString::number(udp.boundPort(1)), QStringLiteral("--fast"), QStringLiteral("50"),
               QStringLiteral("--linger"), QStringLiteral("120")});
    sim.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(sim.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!udp.logLines().filter(QStringLiteral("Q9ZZ W4FTA 73")).isEmpty(), 60000);
    // This snapshot is also the expected size of the replay, so it has to hold all decodes of the
    // scenario, and these must stay within the 200 that the simulator repeats.
    const QStringList decodes = udp.logLines().filter(QStringLiteral("Decode: "));
    QCOMPARE(decodes.filter(QStringLiteral(" + CQ DL2FT JO51 ")).size(), 3);
    // No line may carry the FT8 character: the decodes must follow the scenario's mode.
    QCOMPARE(decodes.filter(QStringLiteral(" ~ ")).size(), 0);
    QVERIFY(!udp.logLines().filter(QStringLiteral("Status: Frequency: 14080000 Mode: FT4 ")).isEmpty());
    QVERIFY(!statuses.isEmpty());
    QCOMPARE(statuses.first().mode, QStringLiteral("FT4"));
    // The field holds whole seconds, so the 7500 ms of an FT4 period arrive as 7500 / 1000 = 7.
    QCOMPARE(statuses.first().trPeriod, 7u);
    // The requests of the program: the decodes come again (not new), Tx is turned off.
    udp.requestReplay();
    // A repeated decode is logged with 0 as its "new" flag, which tells it from the first sending.
    QTRY_COMPARE_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral("Decode: 0 ")).size(), decodes.size(), 60000);
    udp.haltTx();
    QByteArray out;
    // readAll() empties the pipe, so the pieces are collected in out; otherwise a line split over
    // two reads, or the earlier Replay line checked next, would be lost.
    QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAll()).contains("received Halt Tx: id \"WSJT-X\" auto only false"), 60000);
    QVERIFY(out.contains("received Replay"));
    sim.kill();
    // The process must be gone before its QProcess object is destroyed.
    QVERIFY(sim.waitForFinished(60000));
}

QTEST_MAIN(TestWsjtxSim)
#include "TestWsjtxSim.moc"
