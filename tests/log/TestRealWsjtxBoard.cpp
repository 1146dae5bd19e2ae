// With the real WSJT-X running headless: the stations of a generated FT8 period it decodes become
// tiles, and a double-click on a tile's call makes WSJT-X take up that station: its next status
// carries the DX call, which the contact window and the macro window's RRR 73 button then show; so
// does a double-click on a directed CQ ("CQ POTA ...") and on a "CQ DX".
// Runs only with KELVORAN_REAL_WSJTX=1 (about 45 s); needs wsjtx xvfb xauth x11-utils xdotool sox.
#include "alert/AlertBoard.h"
#include "alert/BoardView.h"
#include "common/BoardCells.h"
#include "refdata/HeardLocators.h"
#include "alert/LogTileCounts.h"
#include "refdata/ProgramReference.h"
#include "common/TestDataTree.h"
#include "log/LogDatabase.h"
#include "log/LogSchema.h"
#include "log/TContact.h"
#include "log/QsoSession.h"
#include "log/TFqso.h"
#include "common/FindControl.h"
#include "log/WorkedBefore.h"
#include "macro/TFMacro.h"
#include "settings/ColorTexts.h"
#include "settings/Settings.h"
#include "wsjtx/WsjtxLink.h"

#include <QToolButton>
#include <QPushButton>
#include <QLineEdit>
#include <QLabel>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "common/RealWsjtx.h"

// The single slot holds the whole sequence, because one run of WSJT-X serves every step and each
// double-click builds on the contact left by the one before.
class TestRealWsjtxBoard : public QObject {
    Q_OBJECT
private slots:
    void decodedStationsBecomeTilesAndDoubleClickTakesThemUp();
};

void TestRealWsjtxBoard::decodedStationsBecomeTilesAndDoubleClickTakesThemUp()
{
    // Without the environment variable or one of the needed programs the test is skipped with the
    // reason, so an ordinary test run does not fail here.
    if (const QString reason = RealWsjtx::unavailableReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));

    TestDataTree tree;
    QVERIFY(tree.layProgramTree());

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("260101_120000.wav"));
    // The third message is no CQ, and the wait further down asks only for the four CQ callers, so
    // no tile for W9XYZ is required.
    QVERIFY(RealWsjtx::makeWav(wav, {QStringLiteral("CQ K1ABC FN42"), QStringLiteral("CQ F5ABC JN18"),
                                     QStringLiteral("DL9ABC W9XYZ EN52"), QStringLiteral("CQ POTA N0ABC EN34"),
                                     QStringLiteral("CQ DX JA1XYZ PM95")}));

    QWidget board;
    board.resize(800, 110);
    board.show();
    // Port 0 lets the system choose a free port. The number is therefore known only after binding,
    // and WSJT-X is given it from boundPort(1).
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    QStringList errors;
    // Errors of the link are collected instead of failing at once; they are checked after the
    // tiles have appeared.
    udp.setErrorOutput([&](const QString &line) { errors << line; });
    QsoSession session;
    TFMacro macros(session, {.sendFreeText = [&](const QString &t) { udp.sentToWsjtxFreeText(t); }});
    TContact contact(session);
    TFqso qso(session);
    ProgramReference reference;
    WorkedBefore worked;
    LogTileCounts counts(worked);
    TilePlanner planner(reference, counts);
    BoardView view(&board);
    // Outward half of the round trip: the clicked call goes to WSJT-X over the link. The contact
    // and macro windows are not told here; they change only when the session receives the next
    // status.
    QObject::connect(&view, &BoardView::callDoubleClicked, &view, [&](const QString &call) { udp.sentWsjtxMT4(call); });
    AlertBoard alert(planner, {.languageCode = [] { return LanguageCode(); },
                               .appendHeardLocator = [](const QString &call,
                                                        const QString &text) { AppendHeardLocator(call, text); }});
    alert.setAnswerReceiver(&session);
    // This call occurs in none of the generated messages, so no decode is addressed to the station
    // itself.
    alert.setStationCall(QStringLiteral("Q9ZZ"));
    QObject::connect(&alert, &AlertBoard::tileReady, &view, &BoardView::draw);
    // The board takes its frequency and mode from the session, which is fed by the status messages
    // of WSJT-X, so neither is set by hand in this test.
    QObject::connect(&session, &QsoSession::dialChanged, &alert, [&](quint64 hertz, const QString &mode) {
        alert.setFrequency(hertz);
        alert.setMode(mode);
    });
    udp.setStatusReceiver(&session);
    udp.setDecodeReceiver(&alert);

    RealWsjtx wsjtx;
    // WSJT-X is started last, when all receivers and connections are in place; otherwise its first
    // status or decodes could arrive with nobody to take them.
    QVERIFY(wsjtx.start(udp.boundPort(1), wav, dir.filePath(QStringLiteral("run")), 90));

    // A negative result means that the board has no tile for the call yet.
    const auto callCell = [&](const QString &call) { return BoardCells::tileOf(view, call); };
    QTRY_VERIFY_WITH_TIMEOUT(callCell(QStringLiteral("K1ABC")) >= 0 && callCell(QStringLiteral("F5ABC")) >= 0
                                 && callCell(QStringLiteral("N0ABC")) >= 0 && callCell(QStringLiteral("JA1XYZ")) >= 0,
                             45000);
    const int k1 = callCell(QStringLiteral("K1ABC"));
    QCOMPARE(BoardCells::accessibleTile(view, k1)->child(0)->text(QAccessible::Name), QStringLiteral("K1ABC"));
    QCOMPARE(BoardCells::cell(view, k1, QStringLiteral("mode"))->caption, QStringLiteral("FT8"));
    QCOMPARE(BoardCells::cell(view, callCell(QStringLiteral("F5ABC")), QStringLiteral("REG"))->caption,
             QStringLiteral("DEPT"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    // The double-click has to travel back to WSJT-X, so the test first waits until the link holds
    // a non-zero reply port.
    QTRY_VERIFY_WITH_TIMEOUT(udp.ReplyPort != 0, 20000);

    BoardCells::doubleClickCall(view, k1);
    // The label can only change through a status that WSJT-X sends after taking up the call, hence
    // a wait of up to 30 seconds instead of a direct comparison.
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(&contact, "PContactIndicatif")->text(), QStringLiteral("K1ABC"), 30000);
    QCOMPARE(control<QPushButton>(&macros, "BRRR73")->text(), QStringLiteral("K1ABC RRR 73"));
    QCOMPARE(control<QLabel>(&contact, "PContactMode")->text(), QStringLiteral("FT8"));
    QVERIFY(!control<QLabel>(&contact, "PContactFrequence")->text().isEmpty());

    // A directed CQ and a CQ DX: WSJT-X takes up the station named after the modifier.
    for (const QString &call : {QStringLiteral("N0ABC"), QStringLiteral("JA1XYZ")}) {
        // The tile is looked up anew for each click, so an index from the first wait is not relied
        // on if the board has changed since.
        BoardCells::doubleClickCall(view, callCell(call));
        // The label still shows the previous station at this point, K1ABC in the first round and
        // N0ABC in the second, so a match proves that a new status came in.
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(&contact, "PContactIndicatif")->text(), call, 30000);
    }
}

QTEST_MAIN(TestRealWsjtxBoard)
#include "TestRealWsjtxBoard.moc"
