// A whole QSO through real sockets: the simulator plays WSJT-X, a station answers the operator,
// sends a report, RR73 and 73; the contact and QSO entry windows fill themselves from the status
// messages and decodes, "Log QSO" writes one row, and the station's later tiles show it worked.
#include "alert/AlertBoard.h"
#include "alert/BoardView.h"
#include "common/BoardCells.h"
#include "refdata/HeardLocators.h"
#include "alert/LogTileCounts.h"
#include "alert/TilePlan.h"
#include "refdata/ProgramReference.h"
#include "common/TestDataTree.h"
#include "log/LogDatabase.h"
#include "log/LogSchema.h"
#include "log/TContact.h"
#include "log/QsoEntryState.h"
#include "log/QsoLogging.h"
#include "log/QsoSession.h"
#include "log/TFqso.h"
#include "common/FindControl.h"
#include "log/TLog.h"
#include "log/WorkedBefore.h"
#include "macro/TFMacro.h"
#include "settings/ColorText.h"
#include "settings/ColorTexts.h"
#include "settings/Settings.h"
#include "wsjtx/WsjtxLink.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

class TestQsoEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void answeredCallToLoggedRow();
    void loggedInWsjtxReachesTheLogOnce();
};

namespace {

QStringList logRows(const QString &columns)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(logDatabasePath());
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM adif ORDER BY id"));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                rows << row.join(QLatin1Char('|'));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

} // namespace

void TestQsoEndToEnd::answeredCallToLoggedRow()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree({QStringLiteral("'K1ABC','MA','Y','N'")}));

    // The windows wired as the application wires them.
    QWidget board;
    // Wide enough for every tile of the scenario: the board is not cleared between periods here,
    // and a tile past its width would push the oldest out.
    board.resize(TilePlanner::TileWidth * 48, 110);
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    QStringList errors;
    udp.setErrorOutput([&](const QString &line) { errors << line; });
    TLog log;
    QsoSession session;
    TFMacro macros(session, {.sendFreeText = [&](const QString &t) { udp.sentToWsjtxFreeText(t); }});
    TContact contact(session);
    QObject::connect(&contact, &TContact::logLockFollows, &log, [&](const QString &call) { log.LogFilter("CALL", call); });
    TFqso qso(session);
    session.setCommitPendingLogChanges([&] { log.FormClose(); });
    QObject::connect(&session, &QsoSession::qsoWritten, &log, [&] { log.BLogEntierClick(); });
    ProgramReference reference;
    WorkedBefore worked;
    LogTileCounts counts(worked);
    TilePlanner planner(reference, counts);
    BoardView view(&board);
    QObject::connect(&view, &BoardView::callClicked, &log, [&](const QString &call) { log.LogFilter("CALL", call); });
    QObject::connect(&view, &BoardView::callDoubleClicked, &view, [&](const QString &call) { udp.sentWsjtxMT4(call); });
    AlertBoard alert(planner, {.languageCode = [] { return LanguageCode(); },
                               .appendHeardLocator = [](const QString &call,
                                                        const QString &text) { AppendHeardLocator(call, text); }});
    alert.setAnswerReceiver(&session);
    alert.setStationCall(QStringLiteral("Q9ZZ"));
    QObject::connect(&alert, &AlertBoard::tileReady, &view, &BoardView::draw);
    QObject::connect(&session, &QsoSession::dialChanged, &alert, [&](quint64 hertz, const QString &mode) {
        alert.setFrequency(hertz);
        alert.setMode(mode);
    });
    QObject::connect(&alert, &AlertBoard::cleared, &view, &BoardView::ClearBoard);
    QObject::connect(&alert, &AlertBoard::cleared, &udp, &WsjtxLink::clearLog);
    udp.setStatusReceiver(&session);
    udp.setDecodeReceiver(&alert);

    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(WSJTX_SIM),
              {QStringLiteral("--scenario"), QStringLiteral(KELVORAN_SOURCE_DIR "/tools/wsjtx-sim/scenarios/20m-ft8.txt"),
               QStringLiteral("--call"), QStringLiteral("Q9ZZ"), QStringLiteral("--port"),
               QString::number(udp.boundPort(1)), QStringLiteral("--fast"), QStringLiteral("1500"),
               QStringLiteral("--linger"), QStringLiteral("10")});
    QVERIFY(sim.waitForStarted());

    // The answer to the operator's CQ starts the QSO; the 73 ends it. VE3ABC calls the period
    // after: by then the QSO with K1ABC waits below, ready to be logged with its own values.
    QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>(&qso, "EContactIndicatif")->text(), QStringLiteral("K1ABC"), 30000);
    QCOMPARE(control<QLineEdit>(&qso, "PContactBande")->text(), QStringLiteral("20m"));
    QTRY_VERIFY_WITH_TIMEOUT(qso.entryState().logEnabled() || !qso.entryState().pending().isEmpty(), 30000);
    const bool inEntry = qso.entryState().logEnabled();
    const QsoEntry k1abc = inEntry ? qso.entryState().values() : qso.entryState().pending().first();
    QCOMPARE(k1abc.call, QStringLiteral("K1ABC"));
    QCOMPARE(k1abc.rstReceived, QStringLiteral("-09"));
    QCOMPARE(k1abc.rstSent, QStringLiteral("-06"));
    QCOMPARE(k1abc.locator, QStringLiteral("FN42"));
    QCOMPARE(control<QLabel>(&contact, "PContactIndicatif")->text(), QStringLiteral("K1ABC"));
    QCOMPARE(control<QLabel>(&contact, "PContactFrequence")->text(), QStringLiteral("14.074"));
    QCOMPARE(control<QLabel>(&contact, "PContactLotw")->text(), QStringLiteral("LoTW"));
    QCOMPARE(control<QPushButton>(&macros, "BRRR73")->text(), QStringLiteral("K1ABC RRR 73"));
    const QString dateExport = k1abc.dateExport;
    const QString timeOn = k1abc.timeOn;
    const QString timeOff = k1abc.timeOff;

    // KELVORAN_SHOTS names a folder for pictures of the windows, to look at them.
    const QString shots = qEnvironmentVariable("KELVORAN_SHOTS");
    if (!shots.isEmpty()) {
        contact.show();
        qso.show();
        board.resize(1600, 110);
        board.show();
        QTest::qWait(50);
        contact.grab().save(shots + "/contact.png");
        qso.grab().save(shots + "/qso.png");
        board.grab().save(shots + "/board.png");
    }
    control<QToolButton>(&qso, inEntry ? "BLogEnter" : "BLogPending")->click();
    QVERIFY(qso.entryState().pending().isEmpty());
    QVERIFY(qso.entryState().values().call != QLatin1String("K1ABC"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(logDatabasePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,RST_SENT,RST_RCVD,MODE,"
                                      "GRIDSQUARE,DXCC,STATE,CONT,QSL_SENT,QSL_RCVD,export FROM adif")));
        QVERIFY(q.next());
        QStringList row;
        for (int i = 0; i < 16; ++i)
            row << q.value(i).toString();
        QCOMPARE(row, (QStringList{dateExport, timeOn, timeOff, "K1ABC", "20m", "14.074", "-06", "-09", "FT8",
                                   "FN42", "291", "MA", "NA", "N", "N", "N"}));
        QVERIFY(!q.next());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    // The station's CQ of the last period: worked before on 20 m FT8.
    const QColor workedBefore = TextToColor(ColorTexts::instance().text(ColorKey::ECoulB4));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto &tile : view.tiles())
                if (tile.plan.call == QLatin1String("K1ABC") && tile.plan.cell(QStringLiteral("call")).background == workedBefore)
                    return true;
            return false;
        }(),
        30000);
    // A double-click on a tile's call makes WSJT-X take up that station: its next status carries
    // that DX call, and the contact window and the macro button show it.
    // A directed CQ ("CQ POTA N0ABC EN34") has its tile, and a double-click takes up its station.
    const int pota = BoardCells::tileOf(view, QStringLiteral("N0ABC"));
    QVERIFY(pota >= 0);
    BoardCells::doubleClickCall(view, pota);
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(&contact, "PContactIndicatif")->text(), QStringLiteral("N0ABC"), 30000);
    QVERIFY(BoardCells::tileOf(view, QStringLiteral("5B4ABC")) >= 0);
    board.resize(1200, 110);
    board.show();
    BoardCells::doubleClickCall(view, BoardCells::tileOf(view, QStringLiteral("5B4ABC")));
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(&contact, "PContactIndicatif")->text(), QStringLiteral("5B4ABC"), 30000);
    QCOMPARE(control<QPushButton>(&macros, "BRRR73")->text(), QStringLiteral("5B4ABC RRR 73"));
    // The simulator may be gone already: waitForFinished would answer false then.
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 60000);
    const QString out = QString::fromUtf8(sim.readAll());
    QVERIFY2(out.contains(QStringLiteral("Reply")), qPrintable(out));
    QVERIFY2(errors.filter(QStringLiteral("K1ABC")).isEmpty(), qPrintable(errors.join('\n')));
}

// The operator logs in WSJT-X's own dialog; WSJT-X sends the QSO twice: one row.
void TestQsoEndToEnd::loggedInWsjtxReachesTheLogOnce()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree({}));
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    QsoSession session;
    QStringList lines;
    QObject::connect(&session, &QsoSession::qsoWritten, &session,
                     [&](const QsoEntry &, const QString &line) { lines << line; });
    QObject::connect(&udp, &WsjtxLink::qsoLogged, &session, [&](const wsjtx::QsoLoggedMessage &m) {
        session.loggedInWsjtx(PeerLoggedQso{m.dateTimeOn, m.dateTimeOff, m.dxCall, m.dxGrid, m.frequency, m.mode,
                                        m.reportSent, m.reportReceived});
    });
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(WSJTX_SIM),
              {QStringLiteral("--scenario"),
               QStringLiteral(KELVORAN_SOURCE_DIR "/tools/wsjtx-sim/scenarios/logged-in-wsjtx.txt"),
               QStringLiteral("--call"), QStringLiteral("Q9ZZ"), QStringLiteral("--port"),
               QString::number(udp.boundPort(1)), QStringLiteral("--fast"), QStringLiteral("500"),
               QStringLiteral("--linger"), QStringLiteral("1")});
    QVERIFY(sim.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral("QSO logged")).size(), 2, 30000);
    const QStringList rows = logRows(QStringLiteral("CALL,BAND,FREQ,MODE,RST_SENT,RST_RCVD,GRIDSQUARE,DXCC,CONT"));
    QCOMPARE(rows, QStringList{QStringLiteral("K1ABC|20m|14.074|FT8|-06|-09|FN42|291|NA")});
    QCOMPARE(lines, QStringList{QStringLiteral("K1ABC 20m FT8 enregistré dans le log")});
}

QTEST_MAIN(TestQsoEndToEnd)
#include "TestQsoEndToEnd.moc"
