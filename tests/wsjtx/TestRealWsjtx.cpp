// With the real WSJT-X (Debian package `wsjtx`) running headless under Xvfb: it decodes a
// generated FT8 period and sends to the listening UDP window; a Reply double-clicks a CQ in
// WSJT-X (its next status carries the DX call) and a Free Text is taken up.
// Runs only with KELVORAN_REAL_WSJTX=1 (about 45 s); needs wsjtx xvfb xauth x11-utils
// xdotool sox imagemagick.
#include "wsjtx/TFUDP.h"
#include "wsjtx/UdpLog.h"
#include "wsjtx/WsjtxReceiver.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Tools = QStringLiteral("/work/shared/tools/real-wsjtx/");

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
    if (qEnvironmentVariable("KELVORAN_REAL_WSJTX") != QLatin1String("1"))
        QSKIP("set KELVORAN_REAL_WSJTX=1 to run against the real WSJT-X");
    for (const char *tool : {"wsjtx", "ft8sim", "sox", "xdotool", "Xvfb"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    const QString toolsDir = qEnvironmentVariable("KELVORAN_REAL_WSJTX_TOOLS", Tools);

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("260101_120000.wav"));
    QProcess make;
    make.start(QStringLiteral("bash"), {toolsDir + QStringLiteral("make-wav.sh"), wav, QStringLiteral("CQ K1ABC FN42"),
                                        QStringLiteral("DL9ABC W9XYZ EN52"), QStringLiteral("K1ABC DL9ABC R-09")});
    QVERIFY(make.waitForFinished(60000));
    QVERIFY(QFile::exists(wav));

    TFUDP udp(TFUDP::Ports{0, 0});
    Statuses statuses;
    int heartbeats = 0;
    udp.setStatusReceiver(&statuses);
    udp.setLedHandlers([&] { ++heartbeats; }, [](bool) {});

    QProcess wsjtx;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // WSJT-X shows its window on the Xvfb display
    env.insert(QStringLiteral("WORK"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("UDP_PORT"), QString::number(udp.boundPort(1)));
    env.insert(QStringLiteral("WITH_AUDIO"), QStringLiteral("0"));
    env.insert(QStringLiteral("OPEN_WAV"), wav);
    const QString shot = qEnvironmentVariable("KELVORAN_REAL_WSJTX_SHOT", dir.filePath(QStringLiteral("shot.png")));
    env.insert(QStringLiteral("SHOT"), shot);
    wsjtx.setProcessEnvironment(env);
    wsjtx.setProcessChannelMode(QProcess::ForwardedChannels);
    wsjtx.start(QStringLiteral("bash"), {toolsDir + QStringLiteral("run-real-wsjtx.sh"), QStringLiteral("30")});
    QVERIFY(wsjtx.waitForStarted());
    // On failure too, the script stops what it started (it does so on SIGTERM).
    const auto stop = qScopeGuard([&] {
        if (wsjtx.state() != QProcess::NotRunning) {
            wsjtx.terminate();
            wsjtx.waitForFinished(30000);
        }
    });

    // The decodes of the period reach the UDP log.
    QTRY_VERIFY_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral(" ~ CQ K1ABC FN42 ")).size() == 1, 45000);
    QTRY_VERIFY_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral("Decode: ")).size() >= 3, 5000);
    QVERIFY(!udp.logLines().filter(QStringLiteral(" ~ K1ABC DL9ABC R-09 ")).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(heartbeats > 0, 20000);
    QFile portFile(dir.filePath(QStringLiteral("run/wsjtx.port")));
    QVERIFY(portFile.open(QIODevice::ReadOnly));
    QCOMPARE(QString::number(udp.ReplyPort), QString::fromLatin1(portFile.readAll()).trimmed());
    qInfo().noquote() << udp.logLines().filter(QStringLiteral("Decode: ")).join(QLatin1Char('\n'));

    // A double-click on K1ABC: WSJT-X takes up the CQ and says so in its next status.
    udp.sentWsjtxMT4(QStringLiteral("K1ABC"));
    QTRY_VERIFY_WITH_TIMEOUT(!statuses.seen.isEmpty() && statuses.seen.last().dxCall == QLatin1String("K1ABC"), 10000);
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
    QVERIFY(wsjtx.waitForFinished(60000));
    qInfo().noquote() << "screenshot:" << shot;
}

QTEST_MAIN(TestRealWsjtx)
#include "TestRealWsjtx.moc"
