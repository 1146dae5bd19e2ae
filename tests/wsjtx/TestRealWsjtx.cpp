// With the real WSJT-X (Debian package `wsjtx`) running headless under Xvfb: it decodes a
// generated FT8 period and sends to the listening UDP window; a Reply double-clicks a CQ in
// WSJT-X (its next status carries the DX call) and a Free Text is taken up; a Replay brings the
// decodes again, Halt Tx turns its Tx off, and Highlight Callsign colours a call in its Band
// Activity (the screenshot taken when the run ends shows it).
// Runs only with KELVORAN_REAL_WSJTX=1 (about 45 s); needs wsjtx xvfb xauth x11-utils
// xdotool sox imagemagick.
#include "wsjtx/WsjtxLink.h"
#include "wsjtx/UdpLog.h"
#include "wsjtx/WsjtxReceiver.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "common/RealWsjtx.h"

namespace {

struct Statuses : wsjtx::StatusReceiver {
    QList<wsjtx::StatusMessage> seen;
    void statusReceived(const wsjtx::StatusMessage &s) override { seen << s; }
};
} // namespace

class TestRealWsjtx : public QObject {
    Q_OBJECT
private slots:
    void decodesRepliesAndFreeText();
};

void TestRealWsjtx::decodesRepliesAndFreeText()
{
    if (const QString reason = RealWsjtx::unavailableReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("260101_120000.wav"));
    QVERIFY(RealWsjtx::makeWav(wav, {QStringLiteral("CQ K1ABC FN42"), QStringLiteral("DL9ABC W9XYZ EN52"),
                                     QStringLiteral("K1ABC DL9ABC R-09")}));

    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    Statuses statuses;
    int heartbeats = 0;
    udp.setStatusReceiver(&statuses);
    QObject::connect(&udp, &WsjtxLink::heartbeat, [&] { ++heartbeats; });

    const QString shot = qEnvironmentVariable("KELVORAN_REAL_WSJTX_SHOT", dir.filePath(QStringLiteral("shot.png")));
    RealWsjtx wsjtx;
    QVERIFY(wsjtx.start(udp.boundPort(1), wav, dir.filePath(QStringLiteral("run")), 90, shot));

    // The decodes of the period reach the UDP log.
    QTRY_VERIFY_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral(" ~ CQ K1ABC FN42 ")).size() == 1, 45000);
    QTRY_VERIFY_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral("Decode: ")).size() >= 3, 30000);
    QVERIFY(!udp.logLines().filter(QStringLiteral(" ~ K1ABC DL9ABC R-09 ")).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(heartbeats > 0, 20000);
    QFile portFile(dir.filePath(QStringLiteral("run/wsjtx.port")));
    QVERIFY(portFile.open(QIODevice::ReadOnly));
    QCOMPARE(QString::number(udp.ReplyPort), QString::fromLatin1(portFile.readAll()).trimmed());
    qInfo().noquote() << udp.logLines().filter(QStringLiteral("Decode: ")).join(QLatin1Char('\n'));

    // A double-click on K1ABC: WSJT-X takes up the CQ and says so in its next status.
    udp.sentWsjtxMT4(QStringLiteral("K1ABC"));
    QTRY_VERIFY_WITH_TIMEOUT(!statuses.seen.isEmpty() && statuses.seen.last().dxCall == QLatin1String("K1ABC"), 30000);
    qInfo().noquote() << wsjtx::statusLine(statuses.seen.last());

    // A macro: WSJT-X puts the text in its free-text message (Tx5) and selects it as the next
    // one. Its status messages carry no field for that, so the screenshot taken when the run
    // ends shows it; here WSJT-X must simply go on talking after taking the datagram.
    statuses.seen.clear();
    const int before = heartbeats;
    udp.sentToWsjtxFreeText(QStringLiteral("KELVORAN TEST"));
    QTRY_VERIFY_WITH_TIMEOUT(heartbeats > before, 20000);
    for (const wsjtx::StatusMessage &s : statuses.seen)
        qInfo().noquote() << wsjtx::statusLine(s);

    // Replay: every decode of the Band Activity comes again, not new ("Decode: 0 ...").
    udp.requestReplay();
    QTRY_VERIFY_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral("Decode: 0 ")).size() >= 3, 30000);
    QVERIFY(!udp.logLines().filter(QRegularExpression(QStringLiteral("^Decode: 0 .* ~ CQ K1ABC FN42 "))).isEmpty());

    // Halt Tx: WSJT-X takes it and goes on talking; Tx is off in whatever status follows (it
    // sends none when nothing changed: Tx was off already).
    statuses.seen.clear();
    const int beforeHalt = heartbeats;
    udp.haltTx();
    QTRY_VERIFY_WITH_TIMEOUT(heartbeats > beforeHalt, 20000);
    for (const wsjtx::StatusMessage &s : statuses.seen)
        QVERIFY(!s.txEnabled && !s.transmitting);

    // Highlight Callsign: K1ABC in white on red, W9XYZ in black on yellow, in the Band Activity;
    // a highlight set and then cleared leaves DL9ABC as it was.
    udp.highlightCallsign(QStringLiteral("K1ABC"), QColor(0xE0, 0x10, 0x10), QColor(Qt::white));
    udp.highlightCallsign(QStringLiteral("W9XYZ"), QColor(0xFF, 0xE0, 0x00), QColor(Qt::black));
    udp.highlightCallsign(QStringLiteral("DL9ABC"), QColor(0x10, 0x10, 0xE0), QColor(Qt::white));
    udp.clearHighlight(QStringLiteral("DL9ABC"));
    QVERIFY(wsjtx.waitForFinished(150000));
    qInfo().noquote() << "screenshot:" << shot;
}

QTEST_MAIN(TestRealWsjtx)
#include "TestRealWsjtx.moc"
