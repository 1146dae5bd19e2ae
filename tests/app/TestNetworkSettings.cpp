// The Network preferences take effect when they are saved, without a restart: where the link
// listens, UDP turned off, forwarding, and the older [UDP] ListenAddress read when nothing newer
// is there.
#include "app/KelvoranApp.h"
#include "alert/BoardView.h"
#include "app/StatusLed.h"
#include "app/TFKelvoran.h"
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "prefs/TFPreference.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/IniFile.h"
#include "wsjtx/WsjtxLink.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUdpSocket>
#include <QtTest>

namespace {
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}
} // namespace

class TestNetworkSettings : public QObject {
    Q_OBJECT
private slots:
    void savedPreferencesApplyAtOnce();
    void olderListenAddressIsStillRead();
    void takenPortIsSaidOnBoardAndStatusBar();
    void heardWsjtxEndsTheWaitingLine();
};

void TestNetworkSettings::savedPreferencesApplyAtOnce()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    const quint16 first = freePort();
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   QStringLiteral("[Network]\nCBUDP=1\nAdresse=127.0.0.1\nPort=%1\n[Station]\nSIndicatif=F4ABC\n"
                                  "SLocator=JN18eu\n")
                       .arg(first)
                       .toUtf8());
    KelvoranApp app;
    app.createWindows();
    WsjtxLink *link = app.link();
    QCOMPARE(link->boundPort(1), first);
    QVERIFY(!link->acceptsOtherHosts());

    auto save = [&](bool udp, const QString &address, quint16 port, const QString &forward) {
        control<QAction>(app.windows().FKelvoran.data(), "MenuPreference")->trigger();
        TFPreference *prefs = app.windows().FPreference;
        control<QCheckBox>(prefs, "CBUDP")->setChecked(udp);
        control<QLineEdit>(prefs, "EAdresse")->setText(address);
        control<QLineEdit>(prefs, "EPort")->setText(QString::number(port));
        control<QCheckBox>(prefs, "CBForward")->setChecked(!forward.isEmpty());
        control<QLineEdit>(prefs, "EForwardPorts")->setText(forward);
        QTest::mouseClick(control<QPushButton>(prefs, "BSauveConfig"), Qt::LeftButton);
    };

    const quint16 second = freePort();
    const quint16 other = freePort();
    save(true, QStringLiteral("0.0.0.0"), second, QStringLiteral("%1, %2").arg(other).arg(second));
    QCOMPARE(link->boundPort(1), second);
    QVERIFY(link->acceptsOtherHosts());
    // The listening port among the forwarding ports is refused; the other one is kept.
    QCOMPARE(link->forwardPorts(), QList<quint16>{other});
    QTRY_VERIFY_WITH_TIMEOUT(app.windows().FKelvoran->findChild<QWidget *>(QStringLiteral("NetworkNotice")), 30000);

    // Heard on the new port.
    QUdpSocket wsjtx;
    QVERIFY(wsjtx.bind(QHostAddress::LocalHost, 0));
    int heard = 0;
    connect(link, &WsjtxLink::heartbeat, this, [&] { ++heard; });
    wsjtx.writeDatagram(QByteArray::fromHex("adbccbda00000002000000000000000657534a542d58"), QHostAddress::LocalHost,
                        second);
    QTRY_COMPARE_WITH_TIMEOUT(heard, 1, 30000);

    save(false, QStringLiteral("0.0.0.0"), second, QString());
    for (int binding : {0, 1, 2})
        QCOMPARE(link->boundPort(binding), quint16(0));
    QVERIFY(link->forwardPorts().isEmpty());
}

void TestNetworkSettings::olderListenAddressIsStillRead()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    const quint16 port = freePort();
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   QStringLiteral("[Network]\nPort=%1\n[UDP]\nListenAddress=0.0.0.0\n").arg(port).toUtf8());
    KelvoranApp app;
    app.createWindows();
    QVERIFY(app.link()->acceptsOtherHosts());
    QCOMPARE(app.link()->boundPort(1), port);
    // The preferences show it, and saving keeps it under [Network] Adresse.
    control<QAction>(app.windows().FKelvoran.data(), "MenuPreference")->trigger();
    QCOMPARE(control<QLineEdit>(app.windows().FPreference, "EAdresse")->text(), QStringLiteral("0.0.0.0"));
}

void TestNetworkSettings::takenPortIsSaidOnBoardAndStatusBar()
{
    // Another program holds the port WSJT-X sends to (here a socket of this test): the board
    // names that port, not port 0, says it is taken and by whom, and so does the status bar.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
    const quint16 port = holder.localPort();
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   QStringLiteral("[Network]\nCBUDP=1\nAdresse=127.0.0.1\nPort=%1\n[Station]\nSIndicatif=F4ABC\nSLocator=JN18eu\n")
                       .arg(port)
                       .toUtf8());
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    QCOMPARE(app.link()->boundPort(1), quint16(0));
    const QString waiting = app.boardView()->waitingText();
    const Captions board(QStringLiteral("Board"));
    QVERIFY2(waiting.startsWith(board.text(QStringLiteral("PortTakenBy")).arg(port).section(QStringLiteral("%2"), 0, 0)),
             qPrintable(waiting));
    QVERIFY2(waiting.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(waiting));
    auto *problem = control<QLabel>(app.windows().FKelvoran.data(), "LProblem");
    QVERIFY(problem->isVisible());
    QCOMPARE(problem->statusTip(), waiting);

    // On a free port the board waits for WSJT-X there and the status bar has nothing to say.
    const quint16 free = freePort();
    control<QAction>(app.windows().FKelvoran.data(), "MenuPreference")->trigger();
    control<QLineEdit>(app.windows().FPreference, "EPort")->setText(QString::number(free));
    QTest::mouseClick(control<QPushButton>(app.windows().FPreference, "BSauveConfig"), Qt::LeftButton);
    QCOMPARE(app.link()->boundPort(1), free);
    QCOMPARE(app.boardView()->waitingText(), board.text(QStringLiteral("BoardWaiting")).arg(free));
    QVERIFY(!problem->isVisible());
}

// Once WSJT-X is heard the board's "waiting for WSJT-X" line is gone, also after the preferences
// are saved; it comes back only for a new port. The right-hand LED is green only while it is heard.
void TestNetworkSettings::heardWsjtxEndsTheWaitingLine()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    const quint16 port = freePort();
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   QStringLiteral("[Network]\nCBUDP=1\nAdresse=127.0.0.1\nPort=%1\n[Station]\nSIndicatif=F4ABC\n"
                                  "SLocator=JN18eu\n")
                       .arg(port)
                       .toUtf8());
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    TFKelvoran *main = app.windows().FKelvoran;
    auto *transmitLed = control<StatusLed>(main, "SLedTransmit");
    const QString waiting = Captions(QStringLiteral("Board")).text(QStringLiteral("BoardWaiting"));
    QCOMPARE(app.boardView()->waitingText(), waiting.arg(port));
    QCOMPARE(transmitLed->color(), QColor(Qt::gray));

    QUdpSocket wsjtx;
    QVERIFY(wsjtx.bind(QHostAddress::LocalHost, 0));
    wsjtx.writeDatagram(QByteArray::fromHex("adbccbda00000002000000000000000657534a542d58"), QHostAddress::LocalHost,
                        port);
    QTRY_COMPARE_WITH_TIMEOUT(app.boardView()->waitingText(), QString(), 30000);
    QCOMPARE(transmitLed->color(), QColor(Qt::green));

    auto save = [&](quint16 listenPort) {
        control<QAction>(main, "MenuPreference")->trigger();
        control<QLineEdit>(app.windows().FPreference, "EPort")->setText(QString::number(listenPort));
        QTest::mouseClick(control<QPushButton>(app.windows().FPreference, "BSauveConfig"), Qt::LeftButton);
    };
    save(port);
    QCOMPARE(app.boardView()->waitingText(), QString());
    const quint16 other = freePort();
    save(other);
    QCOMPARE(app.boardView()->waitingText(), waiting.arg(other));
}

QTEST_MAIN(TestNetworkSettings)
#include "TestNetworkSettings.moc"
