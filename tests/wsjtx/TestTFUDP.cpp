#include "wsjtx/TFUDP.h"
#include "wsjtx/WsjtxLink.h"
#include "wsjtx/WsjtxMessages.h"

#include <QPlainTextEdit>
#include <QUdpSocket>
#include <QtTest>

// The UDP window shows the link's log: the lines written before it existed, every new line, and
// nothing after a clearing.
class TestTFUDP : public QObject {
    Q_OBJECT
private slots:
    void showsTheLinksLog();
};

void TestTFUDP::showsTheLinksLog()
{
    WsjtxLink link(WsjtxLink::Ports{0, 0});
    TFUDP window(link);
    auto *memo = window.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    QCOMPARE(memo->toPlainText().split('\n'), link.logLines()); // the server's start
    QCOMPARE(link.logLines().size(), 2);

    QUdpSocket wsjtx;
    QVERIFY(wsjtx.bind(QHostAddress::LocalHost, 0));
    wsjtx.writeDatagram(wsjtx::buildClear(), QHostAddress::LocalHost, link.boundPort(0));
    QTRY_COMPARE_WITH_TIMEOUT(memo->toPlainText().split('\n').size(), 3, 30000);
    QCOMPARE(memo->toPlainText().split('\n').last(), QStringLiteral("Clear"));

    link.clearLog();
    QVERIFY(memo->toPlainText().isEmpty());

    // More lines in one turn of the event loop than the log keeps: the memo ends with the
    // link's newest lines, in order; a clearing in the same turn drops those written before it.
    for (int i = 0; i < WsjtxLink::MaxLogLines + 5; ++i)
        link.appendLog(QStringLiteral("line %1").arg(i));
    QTRY_COMPARE_WITH_TIMEOUT(memo->toPlainText().split('\n'), link.logLines(), 30000);
    QCOMPARE(link.logLines().first(), QStringLiteral("line 5"));
    link.appendLog(QStringLiteral("gone"));
    link.clearLog();
    link.appendLog(QStringLiteral("kept"));
    QTRY_COMPARE_WITH_TIMEOUT(memo->toPlainText(), QStringLiteral("kept"), 30000);
}

QTEST_MAIN(TestTFUDP)
#include "TestTFUDP.moc"
