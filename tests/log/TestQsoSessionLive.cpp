// Whole QSOs through real sockets without a window: the simulator plays WSJT-X, the link hands its
// status messages to the session and its decodes to the alert board, which hands the operator's
// answers to the session; "Log QSO" writes one row and the station's later tiles show it worked.
#include "alert/AlertBoard.h"
#include "alert/LogTileCounts.h"
#include "alert/TilePlan.h"
#include "common/TestDataTree.h"
#include "log/LogDatabase.h"
#include "log/QsoLogging.h"
#include "log/QsoSession.h"
#include "log/WorkedBefore.h"
#include "refdata/HeardLocators.h"
#include "refdata/ProgramReference.h"
#include "settings/ColorText.h"
#include "settings/ColorTexts.h"
#include "settings/Settings.h"
#include "wsjtx/WsjtxLink.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// Reads the given columns of the adif rows in id order, each row joined with "|". It opens a
// connection of its own, so it sees what has been committed to the file, not what another
// connection still holds. A database that does not open or a failing query gives an empty list,
// which no expected row equals.
QStringList logRows(const QString &columns)
{
    QStringList rows;
    {
        // The inner block ends the lives of db and q before removeDatabase(); Qt wants no object
        // left that uses a connection when its name is removed.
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

// Only starts the process; the caller checks waitForStarted(). KELVORAN_SOURCE_DIR is joined to
// the literal after it, so it has to be a string literal itself.
void startSimulator(QProcess &sim, const char *scenario, quint16 port, const char *fast, const char *linger)
{
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(WSJTX_SIM),
              {QStringLiteral("--scenario"),
               QStringLiteral(KELVORAN_SOURCE_DIR "/tools/wsjtx-sim/scenarios/") + QLatin1String(scenario),
               QStringLiteral("--call"), QStringLiteral("Q9ZZ"), QStringLiteral("--port"), QString::number(port),
               QStringLiteral("--fast"), QLatin1String(fast), QStringLiteral("--linger"), QLatin1String(linger)});
}

} // namespace

// Each test builds its own data tree, link and session, so neither depends on what the other left
// behind.
class TestQsoSessionLive : public QObject {
    Q_OBJECT
private slots:
    void answeredCallToLoggedRow();
    void loggedInWsjtxReachesTheLogOnce();
};

void TestQsoSessionLive::answeredCallToLoggedRow()
{
    TestDataTree tree;
    // The one callsign row gives K1ABC its state: the MA here is the STATE expected in the logged
    // row.
    QVERIFY(tree.layProgramTree({QStringLiteral("'K1ABC','MA','Y','N'")}));

    // Wired as the application wires them, without the windows.
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    QStringList errors;
    udp.setErrorOutput([&](const QString &line) { errors << line; });
    QsoSession session;
    ProgramReference reference;
    WorkedBefore worked;
    LogTileCounts counts(worked);
    TilePlanner planner(reference, counts);
    AlertBoard alert(planner, {.languageCode = [] { return LanguageCode(); },
                               .appendHeardLocator = [](const QString &call,
                                                        const QString &text) { AppendHeardLocator(call, text); }});
    alert.setAnswerReceiver(&session);
    alert.setStationCall(QStringLiteral("Q9ZZ"));
    // Grows while the event loop runs; the waits below search it again at each poll.
    QList<TilePlan> tiles;
    QObject::connect(&alert, &AlertBoard::tileReady, &alert, [&](const TilePlan &plan) { tiles << plan; });
    // The board learns the dial from the session, not from the link; the checks of
    // alert.frequency() and alert.mode() cover this path.
    QObject::connect(&session, &QsoSession::dialChanged, &alert, [&](quint64 hertz, const QString &mode) {
        alert.setFrequency(hertz);
        alert.setMode(mode);
    });
    QStringList written;
    QObject::connect(&session, &QsoSession::qsoWritten, &session,
                     [&](const QsoEntry &, const QString &line) { written << line; });
    // The receivers are set before the simulator starts, so its first messages already find them.
    udp.setStatusReceiver(&session);
    udp.setDecodeReceiver(&alert);

    QProcess sim;
    // The link was made with ports 0, so the port to send to is known only by asking it.
    startSimulator(sim, "20m-ft8.txt", udp.boundPort(1), "1500", "10");
    QVERIFY(sim.waitForStarted());

    // The answer to the operator's CQ starts the QSO; the 73 ends it (or VE3ABC's call sets it
    // aside, ready to be logged with its own values).
    const QsoEntryState &entry = session.entry();
    // Both outcomes are accepted because the simulator keeps sending while the test polls: VE3ABC
    // may call before the test looks.
    QTRY_VERIFY_WITH_TIMEOUT(entry.logEnabled() || !entry.pending().isEmpty(), 30000);
    const bool inEntry = entry.logEnabled();
    // A copy, since logging empties the entry or the pending list, and its date and times are
    // still needed for the expected row.
    const QsoEntry k1abc = inEntry ? entry.values() : entry.pending().first();
    QCOMPARE(k1abc.call, QStringLiteral("K1ABC"));
    QCOMPARE(k1abc.band, QStringLiteral("20m"));
    QCOMPARE(k1abc.rstReceived, QStringLiteral("-09"));
    QCOMPARE(k1abc.rstSent, QStringLiteral("-06"));
    QCOMPARE(k1abc.locator, QStringLiteral("FN42"));
    QCOMPARE(session.panels().frequency, QStringLiteral("14.074"));
    QCOMPARE(session.panels().lotw, QStringLiteral("LoTW"));
    QCOMPARE(alert.frequency(), quint64(14074000));
    QCOMPARE(alert.mode(), QStringLiteral("FT8"));
    if (inEntry)
        session.logQso();
    else
        session.logPending();
    QCOMPARE(written, QStringList{QStringLiteral("K1ABC 20m FT8 enregistré dans le log")});
    QVERIFY(entry.pending().isEmpty());
    // The date and times come from the entry because this test runs on the real clock. The rest is
    // fixed: 14074000 Hz becomes 14.074 and 20m.
    const QStringList row{k1abc.dateExport, k1abc.timeOn, k1abc.timeOff, "K1ABC", "20m", "14.074", "-06", "-09",
                          "FT8", "FN42", "291", "MA", "NA", "N", "N", "N"};
    QCOMPARE(logRows(QStringLiteral("QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,RST_SENT,RST_RCVD,MODE,GRIDSQUARE,"
                                    "DXCC,STATE,CONT,QSL_SENT,QSL_RCVD,export")),
             QStringList{row.join(QLatin1Char('|'))});

    // The station's CQ of a later period: worked before on 20 m FT8.
    const QColor workedBefore = TextToColor(ColorTexts::instance().text(ColorKey::ECoulB4));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const TilePlan &plan : tiles)
                if (plan.call == QLatin1String("K1ABC") && plan.cell(QStringLiteral("call")).background == workedBefore)
                    return true;
            return false;
        }(),
        30000);
    // The reply a double-click sends makes WSJT-X take up that station: its next status names it.
    QTRY_VERIFY_WITH_TIMEOUT(udp.ReplyPort != 0, 20000);
    // The reply below names just a call, so the test first waits for the N0ABC tile, which shows
    // that its decode has passed through the link.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const TilePlan &plan : tiles)
                if (plan.call == QLatin1String("N0ABC"))
                    return true;
            return false;
        }(),
        30000);
    udp.sentWsjtxMT4(QStringLiteral("N0ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(session.dxCall(), QStringLiteral("N0ABC"), 30000);
    // Waiting for the simulator's own exit lets errors collect the whole run before it is
    // searched. Lines that do not name K1ABC do not fail the test.
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 60000);
    QVERIFY2(errors.filter(QStringLiteral("K1ABC")).isEmpty(), qPrintable(errors.join('\n')));
}

// The operator logs in WSJT-X's own dialog; WSJT-X sends the QSO twice: one row.
void TestQsoSessionLive::loggedInWsjtxReachesTheLogOnce()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree({}));
    WsjtxLink udp(WsjtxLink::Ports{0, 0});
    // The option is a function; with an answer of false the session would write nothing for these
    // messages.
    QsoSession session({.logFromWsjtx = [] { return true; }});
    QStringList lines;
    QObject::connect(&session, &QsoSession::qsoWritten, &session,
                     [&](const QsoEntry &, const QString &line) { lines << line; });
    // The link emits the parsed message and the conversion is made here. PeerLoggedQso is filled
    // by position, so the order of the values matters.
    QObject::connect(&udp, &WsjtxLink::qsoLogged, &session, [&](const wsjtx::QsoLoggedMessage &m) {
        session.loggedInWsjtx(PeerLoggedQso{m.dateTimeOn, m.dateTimeOff, m.dxCall, m.dxGrid, m.frequency, m.mode,
                                            m.reportSent, m.reportReceived});
    });
    udp.setStatusReceiver(&session);
    QProcess sim;
    startSimulator(sim, "logged-in-wsjtx.txt", udp.boundPort(1), "500", "1");
    QVERIFY(sim.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 60000);
    // The process can end while its last datagram is still unread. Counting both log lines first
    // makes the single row below mean that the repeat was dropped, not that it had yet to come.
    QTRY_COMPARE_WITH_TIMEOUT(udp.logLines().filter(QStringLiteral("QSO logged")).size(), 2, 30000);
    QCOMPARE(logRows(QStringLiteral("CALL,BAND,FREQ,MODE,RST_SENT,RST_RCVD,GRIDSQUARE,DXCC,CONT")),
             QStringList{QStringLiteral("K1ABC|20m|14.074|FT8|-06|-09|FN42|291|NA")});
    QCOMPARE(lines, QStringList{QStringLiteral("K1ABC 20m FT8 enregistré dans le log")});
}

// No window is made, so the application object without a GUI is enough; its event loop serves the
// sockets and QProcess.
QTEST_GUILESS_MAIN(TestQsoSessionLive)
#include "TestQsoSessionLive.moc"
