// Whole QSO sequences as the operator lives them, each ending with the exact rows in the log: the
// session (status messages, decodes addressed to the operator, "Log QSO", WSJT-X's "QSO logged")
// driven step by step as WSJT-X, the board and the QSO window drive it, without a window.
#include "log/QsoLogging.h"
#include "log/QsoSession.h"
#include "settings/Clock.h"

#include "LogFixture.h"
#include "common/TestDataTree.h"

#include <QTest>

namespace {

// Stands in for the entity and state tables, with just enough entries for the stations used below.
// What it returns has to agree with the K1, VE and DL constants.
class FakeLookups : public ContactLookups {
public:
    QString entity(const QString &call) override
    {
        // This English name holds a space, so bars mark it off; the one-word names do without. The
        // rows expect the second name, the session's language being EN.
        if (call.startsWith(QLatin1String("K1")))
            return QStringLiteral("Etats-Unis |United States| 291 x 5 8 NA K USA");
        if (call.startsWith(QLatin1String("VE")))
            return QStringLiteral("Canada Canada 1 x 5 4 NA VE Canada");
        if (call.startsWith(QLatin1String("DL")))
            return QStringLiteral("Allemagne Germany 230 x 14 28 EU DL Allemagne");
        // An unknown prefix gives an empty text.
        return {};
    }
    bool dataFlag(const QString &, const QString &) override { return false; }
    QString dataState(const QString &call) override
    {
        // Only K1ABC has a state of its own. For the other stations the rows expect the prefix, VE
        // or DL, in STATE.
        return call == QLatin1String("K1ABC") ? QStringLiteral("MA") : QString();
    }
    QString stateName(const QString &dxcc, const QString &code) override
    {
        // Needs both entity and code to match. Its two numbers are in the opposite order to the "5
        // 8" of the entity text; the K1 rows expect CQZ 5 and ITUZ 8.
        return dxcc == QLatin1String("291") && code == QLatin1String("MA") ? QStringLiteral("MA|Massachusetts|8|5")
                                                                         : QString();
    }
};

// The entity columns of each station, as the rows below expect them (CQZ ITUZ DXCC COUNTRY STATE CONT).
const char *const K1 = "5|8|291|United States|MA|NA";
const char *const VE = "5|4|1|Canada|VE|NA";
const char *const DL = "14|28|230|Germany|DL|EU";

// Joins the ten columns that vary with the QSO to the six that depend on the station, giving the
// 16 values that sequence() reads per row.
QString row(const char *head, const char *entity) { return QLatin1String(head) + QLatin1Char('|') + QLatin1String(entity); }

} // namespace

class TestQsoSequences : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sequence_data();
    void sequence();

private:
    // The "at" steps move it; between two of them time stands still, so several steps can share
    // one minute.
    ManualClock m_clock;
};

// The time itself is not reset here, which is why each sequence opens with an "at" step.
void TestQsoSequences::init() { Clock::install(&m_clock); }
void TestQsoSequences::cleanup() { Clock::install(nullptr); }

// Steps, one per item:
//   "at 2026-12-15 14:17:00"        the UTC clock
//   "dial 14074000 FT8"             the contact's frequency and mode (every status message)
//   "status K1ABC -06 FN42"         a status while transmitting: DX call, report sent, DX grid
//                                   (and the dial frequency and mode again)
//   "rx K1ABC R-09"                 a decode addressed to the operator: caller and third word
//   "log" / "log!"                  "Log QSO"; "log!" also answers yes to the duplicate question
//   "pending" / "drop"              logs / drops the oldest QSO set aside
//   "raz", "hman"                   the two buttons
//   "wsjtx 14:16:45 14:18:15 K1ABC FN42 14074000 FT8 -06 -09"   WSJT-X's "QSO logged" (that day)
// Each "log", "pending" and "wsjtx" step notes what happened: written, asked, disabled, known.
void TestQsoSequences::sequence_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("rows");

    // Leaves a QSO that is finished but not logged: 1417 to 1418, sent -06, received -09, with the
    // clock at 14:18:00.
    const QStringList k1abcQso{"at 2026-12-15 14:17:00", "dial 14074000 FT8", "rx K1ABC FN42",
                               "status K1ABC -06 FN42", "at 2026-12-15 14:17:30", "rx K1ABC R-09",
                               "at 2026-12-15 14:18:00", "rx K1ABC 73"};
    // Carries on a VE3ABC QSO that an earlier "rx" has started, ends it at 14:20:30 and logs it.
    const QStringList ve3abcEnd{"status VE3ABC -10 FN03", "at 2026-12-15 14:20:00", "rx VE3ABC R-12",
                                "at 2026-12-15 14:20:30", "rx VE3ABC RR73", "log"};

    // VE3ABC's call takes over the entry and sets K1ABC's finished QSO aside. "log" is then
    // disabled, as VE3ABC has not ended, while "pending" writes K1ABC with its own end, 1418,
    // although the clock says 14:19.
    QTest::newRow("K1ABC then VE3ABC before K1ABC was logged")
        << k1abcQso + QStringList{"at 2026-12-15 14:19:00", "rx VE3ABC FN03", "log", "pending"} + ve3abcEnd
        << QStringList{"disabled", "written K1ABC", "written VE3ABC"}
        << QStringList{row("20261215|1417|1418|K1ABC|20m|14.074|-06|-09|FT8|FN42", K1),
                       row("20261215|1419|1420|VE3ABC|20m|14.074|-10|-12|FT8|FN03", VE)};

    // A repeated 73 from a station just logged must neither start a QSO nor enable the button. The
    // second "disabled" is VE3ABC's, which has only sent its locator by then.
    QTest::newRow("stale 73 after logging")
        << k1abcQso + QStringList{"log", "at 2026-12-15 14:18:30", "rx K1ABC 73", "log",
                                  "at 2026-12-15 14:19:00", "rx VE3ABC FN03", "log"} + ve3abcEnd
        << QStringList{"written K1ABC", "disabled", "disabled", "written VE3ABC"}
        << QStringList{row("20261215|1417|1418|K1ABC|20m|14.074|-06|-09|FT8|FN42", K1),
                       row("20261215|1419|1420|VE3ABC|20m|14.074|-10|-12|FT8|FN03", VE)};

    // The question depends on the band as well as the call and day: 40m after 20m is written at
    // once, the second QSO on 40m is asked about. An unanswered question keeps the entry, so
    // "log!" can log the same QSO afterwards.
    QTest::newRow("same station on two bands, then a double on one")
        << k1abcQso + QStringList{"log", "at 2026-12-15 14:30:00", "dial 7074000 FT8", "rx K1ABC FN42",
                                  "status K1ABC -03 FN42", "rx K1ABC R-05", "at 2026-12-15 14:31:00", "rx K1ABC RR73",
                                  "log", "at 2026-12-15 15:00:00", "rx K1ABC FN42", "status K1ABC +01 FN42",
                                  "rx K1ABC R+02", "rx K1ABC RR73", "log", "log!"}
        << QStringList{"written K1ABC", "written K1ABC", "asked", "written K1ABC"}
        << QStringList{row("20261215|1417|1418|K1ABC|20m|14.074|-06|-09|FT8|FN42", K1),
                       row("20261215|1430|1431|K1ABC|40m|7.074|-03|-05|FT8|FN42", K1),
                       row("20261215|1500|1500|K1ABC|40m|7.074|+01|+02|FT8|FN42", K1)};

    // VE3ABC is in the entry at the end, so it is written first, and K1ABC follows from those set
    // aside. The second "pending" finds nothing: DL1ABC had called but given no report. Its QSO
    // therefore starts at its new call, 1001, not at 1000.
    QTest::newRow("pile-up of three callers")
        << QStringList{"at 2026-12-15 10:00:00", "dial 14074000 FT8", "rx K1ABC FN42", "rx VE3ABC FN03",
                       "rx DL1ABC JO62",
                       // The operator takes K1ABC; VE3ABC keeps calling before K1ABC's RR73.
                       "status K1ABC -06 FN42", "at 2026-12-15 10:00:15", "rx K1ABC R-09", "rx VE3ABC FN03",
                       "at 2026-12-15 10:00:30", "rx K1ABC RR73", "status VE3ABC -11 FN03",
                       "at 2026-12-15 10:00:45", "rx VE3ABC R-13", "at 2026-12-15 10:01:00", "rx VE3ABC 73",
                       "log", "log", "pending", "pending",
                       "at 2026-12-15 10:01:15", "rx DL1ABC JO62", "status DL1ABC -15 JO62",
                       "at 2026-12-15 10:01:30", "rx DL1ABC R-17", "at 2026-12-15 10:01:45", "rx DL1ABC RR73",
                       "log"}
        << QStringList{"written VE3ABC", "disabled", "written K1ABC", "disabled", "written DL1ABC"}
        << QStringList{row("20261215|1000|1001|VE3ABC|20m|14.074|-11|-13|FT8|FN03", VE),
                       row("20261215|1000|1000|K1ABC|20m|14.074|-06|-09|FT8|FN42", K1),
                       row("20261215|1001|1001|DL1ABC|20m|14.074|-15|-17|FT8|JO62", DL)};

    // The end stays 0000 although "log" comes at 00:01:10. WSJT-X's times differ by some seconds,
    // 23:59:15 against 23:59:30 at the start, and the QSO must still be recognised.
    QTest::newRow("across midnight")
        << QStringList{"at 2026-12-31 23:59:30", "dial 14074000 FT8", "rx K1ABC FN42", "status K1ABC -06 FN42",
                       "at 2027-01-01 00:00:15", "rx K1ABC R-09", "at 2027-01-01 00:00:45", "rx K1ABC RR73",
                       "at 2027-01-01 00:01:10", "log",
                       // WSJT-X logs the same QSO a little later: it is known.
                       "wsjtx 2026-12-31 23:59:15 2027-01-01 00:00:50 K1ABC FN42 14074000 FT8 -06 -09"}
        << QStringList{"written K1ABC", "known"}
        << QStringList{row("20261231|2359|0000|K1ABC|20m|14.074|-06|-09|FT8|FN42", K1)};

    // For VE3ABC WSJT-X is first, so its end time is the one written: 1420 from 14:20:30, while
    // the clock here still stands at 14:19. That also finishes the QSO in the entry, so "log" is
    // disabled.
    QTest::newRow("logged in WSJT-X and by Log QSO")
        << k1abcQso + QStringList{"log", "wsjtx 2026-12-15 14:17:00 2026-12-15 14:18:10 K1ABC FN42 14074000 FT8 -06 -09",
                                  "at 2026-12-15 14:19:00", "rx VE3ABC FN03", "status VE3ABC -10 FN03",
                                  "rx VE3ABC R-12", "rx VE3ABC RR73",
                                  "wsjtx 2026-12-15 14:19:00 2026-12-15 14:20:30 VE3ABC FN03 14074000 FT8 -10 -12",
                                  // Its QSO here is done, and WSJT-X sending it again changes nothing.
                                  "log",
                                  "wsjtx 2026-12-15 14:19:00 2026-12-15 14:20:30 VE3ABC FN03 14074000 FT8 -10 -12"}
        << QStringList{"written K1ABC", "known", "written VE3ABC", "disabled", "known"}
        << QStringList{row("20261215|1417|1418|K1ABC|20m|14.074|-06|-09|FT8|FN42", K1),
                       row("20261215|1419|1420|VE3ABC|20m|14.074|-10|-12|FT8|FN03", VE)};

    // Once cleared there is no call to log. A late RR73 does not bring one back, and "hman" on an
    // empty entry does not enable the button.
    QTest::newRow("cleared, then the station's 73 starts nothing")
        << k1abcQso + QStringList{"raz", "log", "at 2026-12-15 14:18:30", "rx K1ABC RR73", "log", "hman", "log"}
        << QStringList{"disabled", "disabled", "disabled"} << QStringList{};

    // VE3ABC calls before K1ABC has sent a report, so "pending" finds nothing. When K1ABC's R-09
    // comes, its QSO still has the locator and the report sent, and "hman" supplies the end.
    QTest::newRow("a QSO without the station's report is not set aside")
        << QStringList{"at 2026-12-15 12:00:00", "dial 14074000 FT8", "rx K1ABC FN42", "status K1ABC -06 FN42",
                       "rx VE3ABC FN03", "pending", "rx K1ABC R-09", "hman", "log"}
        << QStringList{"disabled", "written K1ABC"}
        << QStringList{row("20261215|1200|1200|K1ABC|20m|14.074|-06|-09|FT8|FN42", K1)};
}

// Plays one row's steps on a session and database of its own, then compares what happened at each
// logging step and the complete content of the log.
void TestQsoSequences::sequence()
{
    QFETCH(QStringList, steps);
    TestDataTree tree;
    // Written so that the sqlite directory exists: SQLite creates a missing database file but not
    // a missing directory.
    tree.writeFile(QStringLiteral("sqlite/.keep"), {});
    FixtureDb db(tree.file(QStringLiteral("sqlite/log.sqlite")));
    db.createTable();
    // Declared before the session, which is given a pointer to it, and so destroyed after it.
    FakeLookups lookups;
    // No locator has been heard, so those in the rows must come from the "rx" and "status" steps.
    // Logging from WSJT-X is switched on, as the "wsjtx" steps need.
    QsoSession session({.lookups = &lookups,
                        .language = [] { return QStringLiteral("EN"); },
                        .logFromWsjtx = [] { return true; },
                        .heardLocator = [](const QString &) { return QString(); }});
    QStringList outcomes;
    ContactStatus dial; // every status message brings the dial frequency and mode
    bool answerYes = false;
    // Notes a written QSO whichever way it was logged: from the entry, from those set aside or
    // from WSJT-X.
    connect(&session, &QsoSession::qsoWritten, this,
            [&](const QsoEntry &e) { outcomes << QStringLiteral("written ") + e.call; });
    // With "log!" the yes is given from within the signal, and the written signal then adds the
    // outcome. Otherwise the question is only noted and stays unanswered.
    connect(&session, &QsoSession::sameDayQuestion, this, [&](const QsoEntry &e) {
        if (answerYes)
            session.answerSameDay(e, true);
        else
            outcomes << QStringLiteral("asked");
    });

    for (const QString &step : steps) {
        // Words are taken by position, so a step must have single spaces: a double one gives an
        // empty word and shifts the rest.
        const QStringList w = step.split(QLatin1Char(' '));
        const QString &verb = w[0];
        if (verb == QLatin1String("at")) {
            m_clock.now = QDateTime::fromString(w[1] + QLatin1Char('T') + w[2] + QLatin1Char('Z'), Qt::ISODate);
            // A mistyped date ends the test here and names the step, instead of showing up later
            // as a wrong row.
            QVERIFY2(m_clock.now.isValid(), qPrintable(step));
        } else if (verb == QLatin1String("dial")) {
            dial.frequencyHz = w[1].toULongLong();
            dial.mode = w[2];
            ContactStatus status = dial;
            // Keeps the call the session already has, so that a change of dial does not look like
            // a change of station.
            status.dxCall = session.dxCall();
            session.showStatus(status);
        } else if (verb == QLatin1String("status")) {
            // Works on a copy, so that the call, report and grid of this step do not reach later
            // statuses through dial.
            ContactStatus status = dial;
            status.dxCall = w[1];
            status.report = w[2];
            status.dxGrid = w[3];
            status.transmitting = true;
            session.showStatus(status);
        } else if (verb == QLatin1String("rx")) {
            session.answerToMe(w[1], w[2]);
        } else if (verb == QLatin1String("log") || verb == QLatin1String("log!")) {
            // The button is enabled by the station's end or "H man" only.
            answerYes = verb.endsWith(QLatin1Char('!'));
            // The button's state is checked here, as the window would do it, before logQso() is
            // called.
            if (!session.entry().logEnabled())
                outcomes << QStringLiteral("disabled");
            else
                session.logQso();
        } else if (verb == QLatin1String("pending")) {
            // Resets the yes of an earlier "log!", so that it does not answer a question about
            // this QSO.
            answerYes = false;
            if (session.entry().pending().isEmpty())
                outcomes << QStringLiteral("disabled");
            else
                session.logPending();
        } else if (verb == QLatin1String("drop")) {
            // Notes no outcome; the effect shows in what a later "pending" finds and in the rows.
            session.dropPending();
        } else if (verb == QLatin1String("raz")) {
            session.entry().clear();
        } else if (verb == QLatin1String("hman")) {
            session.entry().setTimeOffNow();
        } else if (verb == QLatin1String("wsjtx")) {
            PeerLoggedQso peer;
            // Each instant takes two words, date and time, so a QSO may end on another day than it
            // began; the call is therefore the sixth word.
            peer.timeOn = QDateTime::fromString(w[1] + QLatin1Char('T') + w[2] + QLatin1Char('Z'), Qt::ISODate);
            peer.timeOff = QDateTime::fromString(w[3] + QLatin1Char('T') + w[4] + QLatin1Char('Z'), Qt::ISODate);
            peer.call = w[5];
            peer.grid = w[6];
            peer.frequencyHz = w[7].toULongLong();
            peer.mode = w[8];
            peer.rstSent = w[9];
            peer.rstReceived = w[10];
            // A QSO already in the log raises no signal that adds an outcome, so "known" is
            // recognised by the list not having grown.
            const qsizetype before = outcomes.size();
            session.loggedInWsjtx(peer);
            if (outcomes.size() == before)
                outcomes << QStringLiteral("known");
        } else {
            // Without this a misspelt step would be skipped and the sequence would test something
            // else.
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }
    // Compared before the rows, because the outcomes show at which step a sequence went another
    // way.
    QTEST(outcomes, "outcomes");

    // Ordering by id gives the rows in the order they were written, which the expected lists rely
    // on.
    QSqlQuery q(db.db());
    QVERIFY(q.exec(QStringLiteral("SELECT QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,RST_SENT,RST_RCVD,MODE,GRIDSQUARE,"
                                  "CQZ,ITUZ,DXCC,COUNTRY,STATE,CONT,QSL_SENT,QSL_RCVD,export FROM adif ORDER BY id")));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 16; ++i)
            values << q.value(i).toString();
        // The last three columns must be N in each row, so they are checked here and left out of
        // the expected text.
        for (int i = 16; i < 19; ++i)
            QCOMPARE(q.value(i).toString(), QStringLiteral("N"));
        rows << values.join(QLatin1Char('|'));
    }
    // The whole list is compared, so a row too many fails as well as a missing or wrong one.
    QTEST(rows, "rows");
}

// No window is involved, so a GUI application is not needed to run the sequences.
QTEST_GUILESS_MAIN(TestQsoSequences)
#include "TestQsoSequences.moc"
