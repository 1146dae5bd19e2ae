// The Network preferences take effect when they are saved, without a restart: where the link
// listens, UDP turned off, forwarding, and the older [UDP] ListenAddress read when nothing newer
// is there.
#include "app/KelvoranApp.h"
#include "app/TFKelvoran.h"
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "prefs/TFPreference.h"
#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "wsjtx/WsjtxLink.h"

#include <QAction>
#include <QCheckBox>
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

QTEST_MAIN(TestNetworkSettings)
#include "TestNetworkSettings.moc"
