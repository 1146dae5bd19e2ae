/*
 * Drives the contact and QSO windows through a QsoSession without sockets: status messages and
 * answers are handed in directly, widgets are looked up by name, and rows are read back from a
 * temporary SQLite log. The session holds the state both windows show, so a step is checked first
 * in the widgets and then in the table. A manual clock and a small fake lookup make dates,
 * entities and states predictable. Each test starts from the fresh tree, table and clock of
 * init(); its session and windows live inside the test, while the clock and lookups they use
 * belong to the class.
 */
#include "log/ContactUpdate.h"
#include "log/CurrentQso.h"
#include "log/TContact.h"
#include "log/TFqso.h"
#include "settings/Clock.h"
#include "settings/ColorText.h"
#include "settings/ColorTexts.h"
#include "settings/KelvoranError.h"
#include "log/QsoEntryState.h"
#include "log/QsoLogging.h"
#include "log/QsoSession.h"
#include "wsjtx/WsjtxMessages.h"
#include "../wsjtx/WsjtxFixtures.h"

#include "LogFixture.h"
#include "common/FindControl.h"
#include "common/SmallDisk.h"
#include "common/TestDataTree.h"
#include "settings/AppPaths.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Stands in for the reference files. Calls starting with Q1 or K have an entity, and K1AL alone
// has a flag and a state, so a test chooses what is known by its choice of call.
class FakeLookups : public ContactLookups {
public:
    QString entity(const QString &call) override
    {
        // The values are separated by spaces: two country names, the DXCC number, then after the x
        // the CQ zone, the ITU zone and the continent. Q1ABC is thus shown with zone 14 and logged
        // as 901, Someland, EU.
        if (call.startsWith(QLatin1String("Q1")))
            return QStringLiteral("Quelquepart Someland 901 x 14 27 EU QL |Region Q|");
        // Bars hold a name with a space together: |United States| is logged as one country and
        // does not shift the values after it.
        if (call.startsWith(QLatin1String("K")))
            return QStringLiteral("Etats-Unis |United States| 291 x 5 8 NA K USA");
        return {};
    }
    bool dataFlag(const QString &call, const QString &column) override
    {
        return call == QLatin1String("K1AL") && column == QLatin1String("lotw");
    }
    QString dataState(const QString &call) override
    {
        return call == QLatin1String("K1AL") ? QStringLiteral("AL") : QString();
    }
    QString stateName(const QString &dxcc, const QString &code) override
    {
        // Code, name, ITU zone, CQ zone. These zones go before those of the entity: K1AL is logged
        // with CQ zone 4 from here, not the 5 of the K entity.
        return dxcc == QLatin1String("291") && code == QLatin1String("AL") ? QStringLiteral("AL|Alabama|8|4")
                                                                         : QString();
    }
};

// The defaults describe a station that is received, with no report or grid yet; fields not set
// here keep the defaults of StatusMessage.
wsjtx::StatusMessage status(const QString &call, quint64 hz, const QString &mode, const QString &report = {},
                            const QString &grid = {}, bool transmitting = false)
{
    wsjtx::StatusMessage s;
    s.dxCall = call;
    s.frequency = hz;
    s.txMode = mode;
    s.report = report;
    s.dxGrid = grid;
    s.transmitting = transmitting;
    return s;
}

// The text needs its final Z; without it Qt reads local time and toUTC() shifts it by the zone of
// the machine.
QDateTime utc(const char *text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODate).toUTC(); }

} // namespace

class TestQsoWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void contactShowsStatusAndLock();
    void qsoAcrossMidnightToOneRow();
    void logWithoutEndTime();
    void failedLogKeepsValues();
    void coloursReadAtEveryShow();
    void pendingQsoAndSecondQsoQuestion();
    void correctedByHand();
    void onlyLocatorsLogged();
    void loggedInWsjtx();
    void wsjtxQsoOutOfRangeKeptForOperator_data();
    void wsjtxQsoOutOfRangeKeptForOperator();
    void wsjtxQsoKeptWhileDiskFull_data();
    void wsjtxQsoKeptWhileDiskFull();

private:
    int rowCount();

    // Declared before m_db, so that it is destroyed after it: the database file lies inside this
    // tree.
    std::unique_ptr<TestDataTree> m_tree;
    std::unique_ptr<FixtureDb> m_db;
    // Thirty seconds before a new year, so a small step of the clock changes day, month and year
    // at once.
    ManualClock m_clock{utc("2026-12-31T23:59:30Z")};
    // Sessions get a pointer to this, so it has to outlive them; as a member it does, since they
    // are local to the tests.
    FakeLookups m_lookups;
    QStringList m_calls; // what the windows asked of the others, in order
    QString m_rrr73;
};

void TestQsoWindows::init()
{
    m_tree = std::make_unique<TestDataTree>();
    // The heard locator of Q1XYZ, used when that station's answer carries a report and no locator.
    m_tree->writeFile(QStringLiteral("init/decodeloc.kvl"), "Q1XYZ=KP20\n");
    // Makes sure the sqlite folder exists: SQLite creates a missing database file, but not its
    // folder.
    m_tree->writeFile(QStringLiteral("sqlite/.keep"), {});
    m_db = std::make_unique<FixtureDb>(m_tree->file(QStringLiteral("sqlite/log.sqlite")));
    m_db->createTable();
    // The tests move the clock forward, and the same object serves them all, so it is set back
    // each time.
    m_clock.now = utc("2026-12-31T23:59:30Z");
    Clock::install(&m_clock);
    m_calls.clear();
    m_rrr73.clear();
}

// The clock pointer is withdrawn first, then the database is closed, and last the tree with its
// file goes.
void TestQsoWindows::cleanup()
{
    Clock::install(nullptr);
    m_db.reset();
    m_tree.reset();
}

// Gives -1 when the query returns no row, for instance when the table is gone, so a missing table
// is not taken for an empty log.
int TestQsoWindows::rowCount()
{
    QSqlQuery q(m_db->db());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM adif"));
    return q.next() ? q.value(0).toInt() : -1;
}


void TestQsoWindows::contactShowsStatusAndLock()
{
    // Set before the window is built, because this test never calls show() and so has no later
    // show to bring them in.
    ColorTexts::instance().setText(ColorKey::ECoulContactFond, QStringLiteral("clNavy"));
    ColorTexts::instance().setText(ColorKey::ECoulContactText, QStringLiteral("clYellow"));
    QsoSession session({.lookups = &m_lookups});
    TContact contact(session);
    // Records each signal rather than the last value, so that the count and the order can be
    // checked too.
    connect(&contact, &TContact::logLockFollows, this, [this](const QString &call) { m_calls << "CALL=" + call; });
    connect(&session, &QsoSession::dxCallChanged, this, [this](const QString &c) { m_rrr73 = c + " RRR 73"; });
    QCOMPARE(contact.size(), QSize(260, 148));
    QCOMPARE(control<QFrame>(&contact, "Shape1")->accessibleName(), QStringLiteral("off"));

    session.statusReceived(status("Q1ABC", 14074000, "FT8"));
    QCOMPARE(control<QLabel>(&contact, "PContactIndicatif")->text(), QStringLiteral("Q1ABC"));
    QVERIFY(control<QLabel>(&contact, "PContactIndicatif")->font().bold());
    QCOMPARE(control<QLabel>(&contact, "PContactFrequence")->text(), QStringLiteral("14.074"));
    QCOMPARE(contact.frequencyText(), QStringLiteral("14.074"));
    QCOMPARE(control<QLabel>(&contact, "PContactMode")->text(), QStringLiteral("FT8"));
    // The session was given no language, and the country shown is then the first name of the
    // entity text, not Someland.
    QCOMPARE(control<QLabel>(&contact, "PContactCountry")->text(), QStringLiteral("Quelquepart"));
    QCOMPARE(control<QLabel>(&contact, "PContactWAZ")->text(), QStringLiteral("14"));
    QCOMPARE(m_rrr73, QStringLiteral("Q1ABC RRR 73"));
    for (const char *name : {"PContactIndicatif", "PContactEQSL", "PContactRegion"}) {
        const QLabel *panel = control<QLabel>(&contact, name);
        QCOMPARE(panel->palette().color(QPalette::Window), TextToColor(QStringLiteral("clNavy")));
        QCOMPARE(panel->palette().color(QPalette::WindowText), TextToColor(QStringLiteral("clYellow")));
    }
    QCOMPARE(control<QFrame>(&contact, "Panel1")->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(m_calls.isEmpty()); // the lock is off at start

    // The lock on: every status message filters the log on the DX call; off again: no more.
    control<QToolButton>(&contact, "BLogVerou")->click();
    QCOMPARE(control<QFrame>(&contact, "Shape1")->accessibleName(), QStringLiteral("on"));
    QVERIFY(control<QFrame>(&contact, "Shape1")->styleSheet().contains(QLatin1String(TContact::LockOnColor)));
    // The same status goes in twice and two entries are expected: with the lock on, the filter
    // follows each message, not just a change of call.
    session.statusReceived(status("K1AL", 7074000, "FT8"));
    session.statusReceived(status("K1AL", 7074000, "FT8"));
    QCOMPARE(m_calls, (QStringList{"CALL=K1AL", "CALL=K1AL"}));
    // A known state replaces the region of the entity: the name and ITU zone are the second and
    // third values of "AL|Alabama|8|4".
    QCOMPARE(control<QLabel>(&contact, "PContactRegion")->text(), QStringLiteral("Alabama"));
    QCOMPARE(control<QLabel>(&contact, "PContactITU")->text(), QStringLiteral("8"));
    QCOMPARE(control<QLabel>(&contact, "PContactLotw")->text(), QStringLiteral("LoTW"));
    control<QToolButton>(&contact, "BLogVerou")->click();
    QVERIFY(control<QFrame>(&contact, "Shape1")->styleSheet().contains(QLatin1String(TContact::LockOffColor)));
    session.statusReceived(status("Q1ABC", 7074000, "FT8"));
    // The count stays at 2 although the call changed, so switching the lock off really stops the
    // signal.
    QCOMPARE(m_calls.size(), 2);
}

void TestQsoWindows::qsoAcrossMidnightToOneRow()
{
    QsoSession session({.lookups = &m_lookups, .language = [] { return QStringLiteral("FR"); }});
    TContact contact(session);
    TFqso qso(session);
    // Both hooks record the row count at the moment they run. This is what proves the order:
    // close:0 can only come before the insert, reload:1 only after it.
    session.setCommitPendingLogChanges([this] { m_calls << QStringLiteral("close:%1").arg(rowCount()); });
    connect(&session, &QsoSession::qsoWritten, this, [this] { m_calls << QStringLiteral("reload:%1").arg(rowCount()); });
    QCOMPARE(qso.size(), QSize(260, 206));
    QVERIFY(!control<QToolButton>(&qso, "BLogEnter")->isEnabled());

    session.statusReceived(status("K1AL", 14074000, "FT8"));
    // 23:59:30: a station answers the operator with its locator; the QSO starts.
    session.answerToMe(QStringLiteral("K1AL"), QStringLiteral("EM63"));
    // Two forms of one start date: the first is for reading, the second, 20261231, is the form
    // that goes into the log.
    QCOMPARE(control<QLineEdit>(&qso, "PContactDateQso")->text(), QStringLiteral("31/12/2026"));
    QCOMPARE(control<QLineEdit>(&qso, "EContactDateQsoExport")->text(), QStringLiteral("20261231"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactTimeOn")->text(), QStringLiteral("2359"));
    // Worked out from the dial of the last status, 14074000 Hz; the answer itself carries no band.
    QCOMPARE(control<QLineEdit>(&qso, "PContactBande")->text(), QStringLiteral("20m"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactLocator")->text(), QStringLiteral("EM63"));

    // After midnight the same call does not start the QSO again.
    m_clock.now = utc("2027-01-01T00:00:15Z");
    // R-12 is a report with a roger in front; the -12 alone is kept as the report received.
    session.answerToMe(QStringLiteral("K1AL"), QStringLiteral("R-12"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactDateQso")->text(), QStringLiteral("31/12/2026"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactTimeOn")->text(), QStringLiteral("2359"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactRstR")->text(), QStringLiteral("-12"));

    // The operator transmits RR73: the report sent arrives, the locator stays.
    session.statusReceived(status("K1AL", 14074000, "FT8", "-7", "RR73", true));
    // The report comes as "-7" and is padded to two digits, the form in which it is logged.
    QCOMPARE(control<QLineEdit>(&qso, "PContactRstS")->text(), QStringLiteral("-07"));
    // RR73 has the shape of a locator, two letters and two digits, so the shape alone would let it
    // replace EM63.
    QCOMPARE(control<QLineEdit>(&qso, "PContactLocator")->text(), QStringLiteral("EM63"));

    m_clock.now = utc("2027-01-01T00:00:45Z");
    session.answerToMe(QStringLiteral("K1AL"), QStringLiteral("73"));
    // The end is 00:00:45, cut to 0000. It is earlier than the start of 2359, and the row still
    // carries the date of the start.
    QCOMPARE(control<QLineEdit>(&qso, "PContactTimeOff")->text(), QStringLiteral("0000"));
    QVERIFY(control<QToolButton>(&qso, "BLogEnter")->isEnabled());

    control<QToolButton>(&qso, "BLogEnter")->click();
    // The log window committed before the insert, and reloaded after it.
    QCOMPARE(m_calls, (QStringList{"close:0", "reload:1"}));
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec(QStringLiteral("SELECT QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,RST_SENT,RST_RCVD,MODE,GRIDSQUARE,"
                                  "CQZ,ITUZ,DXCC,COUNTRY,STATE,CONT,QSL_SENT,QSL_RCVD,export FROM adif")));
    QVERIFY(q.next());
    QStringList values;
    // The 19 columns of the SELECT, in its order; a column added there needs a new limit here and
    // a value in the expected list.
    for (int i = 0; i < 19; ++i)
        values << q.value(i).toString();
    // The state's zones shown in the contact window are the ones logged.
    QCOMPARE(values, (QStringList{"20261231", "2359", "0000", "K1AL", "20m", "14.074", "-07", "-12", "FT8", "EM63",
                                  "4", "8", "291", "Etats-Unis", "AL", "NA", "N", "N", "N"}));

    QVERIFY(!control<QToolButton>(&qso, "BLogEnter")->isEnabled());
    for (const char *name : {"PContactDateQso", "PContactTimeOn", "PContactTimeOff", "PContactBande", "PContactRstS",
                             "PContactRstR", "PContactLocator"})
        QVERIFY2(control<QLineEdit>(&qso, name)->text().isEmpty(), name);
    QVERIFY(control<QLineEdit>(&qso, "EContactIndicatif")->text().isEmpty());
    QCOMPARE(control<QLabel>(&qso, "LStatus")->text(), QStringLiteral("K1AL 20m FT8 enregistré dans le log"));
    // Logging empties the entry but not the current contact, which still describes the station
    // last named by a status.
    QCOMPARE(session.currentQso().regionCode, QStringLiteral("AL"));
    QCOMPARE(session.currentQso().frequency, QStringLiteral("14.074")); // the rig's, until the next status

    // The same station again starts a new QSO, showing the band it will be logged with; so does
    // a different one, and its locator comes from the heard-locators file with the report.
    session.answerToMe(QStringLiteral("K1AL"), QStringLiteral("-05"));
    // No new status came after the log, so the 20m of this second QSO rests on the frequency that
    // was kept.
    QCOMPARE(control<QLineEdit>(&qso, "EContactIndicatif")->text(), QStringLiteral("K1AL"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactDateQso")->text(), QStringLiteral("01/01/2027"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactBande")->text(), QStringLiteral("20m"));
    // The dial moves to 7074000 Hz before the answer, so the new QSO starts on 40m.
    session.statusReceived(status("Q1XYZ", 7074000, "FT8"));
    session.answerToMe(QStringLiteral("Q1XYZ"), QStringLiteral("-09"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactDateQso")->text(), QStringLiteral("01/01/2027"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactBande")->text(), QStringLiteral("40m"));
    // The answer was a report, so the locator is the one init() wrote for Q1XYZ.
    QCOMPARE(control<QLineEdit>(&qso, "PContactLocator")->text(), QStringLiteral("KP20"));

    // RAZ clears without writing.
    control<QToolButton>(&qso, "BRAZ")->click();
    QVERIFY(control<QLineEdit>(&qso, "PContactRstR")->text().isEmpty());
    QCOMPARE(rowCount(), 1);
}

void TestQsoWindows::logWithoutEndTime()
{
    QsoSession session({.lookups = &m_lookups});
    TFqso qso(session);
    // No status is sent in this test; the frequency is put straight into the current contact, and
    // 3.573 gives the band 80m.
    session.currentQso().frequency = QStringLiteral("3.573");
    session.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("+03"));
    m_clock.now = utc("2027-01-01T00:02:10Z");
    // The handler is called directly because click() does nothing on a disabled button, and no 73
    // has ended this QSO.
    qso.BLogEnterClick();
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec(QStringLiteral("SELECT TIME_ON, TIME_OFF, BAND, RST_RCVD FROM adif")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("2359"));
    // With no end time in the entry, the moment of logging is taken: 00:02:10 becomes 0002.
    QCOMPARE(q.value(1).toString(), QStringLiteral("0002"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("80m"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("+03"));

    // H man takes the time now and enables the button (once a new QSO has its call).
    m_clock.now = utc("2027-01-01T13:45:59Z");
    session.answerToMe(QStringLiteral("Q1XYZ"), QStringLiteral("JN05"));
    control<QToolButton>(&qso, "BHeureMan")->click();
    // Seconds are cut, not rounded: 13:45:59 gives 1345.
    QCOMPARE(control<QLineEdit>(&qso, "PContactTimeOff")->text(), QStringLiteral("1345"));
    QVERIFY(control<QToolButton>(&qso, "BLogEnter")->isEnabled());
}

void TestQsoWindows::failedLogKeepsValues()
{
    int reloads = 0;
    QsoSession session({.lookups = &m_lookups});
    TFqso qso(session);
    connect(&session, &QsoSession::qsoWritten, this, [&] { ++reloads; });
    session.currentQso().frequency = QStringLiteral("14.074");
    session.currentQso().mode = QStringLiteral("FT8");
    session.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("R-12"));
    // RR73 ends the QSO as a plain 73 does and enables the button.
    session.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("RR73"));
    QVERIFY(control<QToolButton>(&qso, "BLogEnter")->isEnabled());
    // Without its table the insert has to fail, while the connection itself still works.
    m_db->exec(QStringLiteral("DROP TABLE adif"));

    // Called directly so that the exception reaches the macro; through click() it would have to
    // pass through Qt's signal delivery, which does not support that.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, qso.BLogEnterClick());
    // A failed insert must not announce a written QSO, or listeners would reload for a row that is
    // not there.
    QCOMPARE(reloads, 0);
    QVERIFY(control<QToolButton>(&qso, "BLogEnter")->isEnabled());
    QCOMPARE(control<QLineEdit>(&qso, "PContactRstR")->text(), QStringLiteral("-12"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactTimeOn")->text(), QStringLiteral("2359"));
    QCOMPARE(session.currentQso().frequency, QStringLiteral("14.074"));

    // The operator can try again once the log is back.
    m_db->createTable();
    // Nothing is entered again before this call; the values left by the failed try are enough for
    // the row.
    qso.BLogEnterClick();
    QCOMPARE(reloads, 1);
    QCOMPARE(rowCount(), 1);
}

void TestQsoWindows::coloursReadAtEveryShow()
{
    // Written before the first show(), which reads it. The values are colour names such as clRed,
    // turned into QColor by the settings code.
    m_tree->writeFile(QStringLiteral("init/Kelvoran.ini"), "[Apparence]\nECoulQSO=clRed\nECoulQSOText=clYellow\n");
    QsoSession session({.lookups = &m_lookups});
    TFqso qso(session);
    qso.show();
    QCOMPARE(control<QLineEdit>(&qso, "PContactLocator")->palette().color(QPalette::Window), QColor(Qt::red));
    QCOMPARE(control<QLineEdit>(&qso, "PContactDateQso")->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    qso.hide();
    // The hexadecimal form has its bytes in the order blue, green, red, so $00FF0000 is blue. The
    // text colour is left out this time, so the yellow from before must not stay.
    m_tree->writeFile(QStringLiteral("init/Kelvoran.ini"), "[Apparence]\nECoulQSO=$00FF0000\n");
    qso.show();
    QCOMPARE(control<QLineEdit>(&qso, "PContactRstS")->palette().color(QPalette::Window), QColor(Qt::blue));
    // No text colour configured: the toolkit's own.
    QCOMPARE(control<QLineEdit>(&qso, "PContactRstS")->palette().color(QPalette::WindowText),
             control<QGroupBox>(&qso, "GroupBox1")->palette().color(QPalette::WindowText));
}

// A QSO that another station interrupts before it was logged waits below with its own "Log";
// a second QSO with the same station, band and mode that day is asked about first.
void TestQsoWindows::pendingQsoAndSecondQsoQuestion()
{
    // The start time appears as 1417 in the label of the waiting QSO.
    m_clock.now = utc("2026-12-15T14:17:00Z");
    QsoSession session({.lookups = &m_lookups, .language = [] { return QStringLiteral("EN"); }});
    TContact contact(session);
    TFqso qso(session);
    QSignalSpy written(&session, &QsoSession::qsoWritten);
    // A child of a hidden window reports isVisible() as false, so the checks on PPending mean
    // something only once the window is shown.
    qso.show();
    session.statusReceived(status("K1AL", 14074000, "FT8"));
    session.answerToMe(QStringLiteral("K1AL"), QStringLiteral("EM63"));
    session.statusReceived(status("K1AL", 14074000, "FT8", "-6", "EM63", true));
    session.answerToMe(QStringLiteral("K1AL"), QStringLiteral("R-09"));
    QVERIFY(!control<QWidget>(&qso, "PPending")->isVisible());

    // A different call takes over the entry. The values of K1AL move to the waiting place as a
    // whole, so its report of -06 must not show up under Q1ABC.
    session.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("JN05"));
    QCOMPARE(control<QLineEdit>(&qso, "EContactIndicatif")->text(), QStringLiteral("Q1ABC"));
    QVERIFY(control<QLineEdit>(&qso, "PContactRstS")->text().isEmpty());
    QVERIFY(!control<QToolButton>(&qso, "BLogEnter")->isEnabled());
    QVERIFY(control<QWidget>(&qso, "PPending")->isVisible());
    QCOMPARE(control<QLabel>(&qso, "LPending")->text(), QStringLiteral("K1AL 20m 1417"));
    control<QToolButton>(&qso, "BLogPending")->click();
    QCOMPARE(rowCount(), 1);
    // The waiting QSO is logged with its own reports and state, although the entry now belongs to
    // Q1ABC.
    QCOMPARE(m_db->count(QStringLiteral("CALL='K1AL' AND RST_SENT='-06' AND RST_RCVD='-09' AND STATE='AL'")), 1);
    QVERIFY(!control<QWidget>(&qso, "PPending")->isVisible());
    QCOMPARE(written.size(), 1);
    QCOMPARE(written[0][1].toString(), QStringLiteral("K1AL 20m FT8 enregistré dans le log"));

    // K1AL again, same band: the window asks, and nothing is written until the answer.
    session.answerToMe(QStringLiteral("K1AL"), QStringLiteral("-03"));
    session.answerToMe(QStringLiteral("K1AL"), QStringLiteral("RR73"));
    control<QToolButton>(&qso, "BLogEnter")->click();
    // A QPointer turns null when the box is destroyed, which lets the test see that the question
    // is gone and not merely hidden.
    QPointer<QMessageBox> question = qso.duplicateQuestion();
    // The click has returned while the box is still open: the question does not block, so the test
    // can go on and answer it.
    QVERIFY(question);
    QVERIFY(question->text().contains(QLatin1String("K1AL 20m FT8")));
    QCOMPARE(rowCount(), 1);
    control<QToolButton>(&qso, "BLogEnter")->click(); // a second click asks no second question
    QCOMPARE(qso.duplicateQuestion(), question.data());
    question->button(QMessageBox::No)->click();
    // Waited for, because the box may be deleted by the event loop after the click has returned.
    QTRY_VERIFY(!question);
    QCOMPARE(rowCount(), 1);
    // No drops nothing: the entry keeps its values and the button stays enabled, so the next click
    // asks again.
    QVERIFY(control<QToolButton>(&qso, "BLogEnter")->isEnabled());
    control<QToolButton>(&qso, "BLogEnter")->click();
    QVERIFY(qso.duplicateQuestion());
    qso.duplicateQuestion()->button(QMessageBox::Yes)->click();
    // Yes writes a second row for the same station, band and mode; the duplicate is the operator's
    // choice and is not refused.
    QCOMPARE(rowCount(), 2);
    QVERIFY(control<QLineEdit>(&qso, "EContactIndicatif")->text().isEmpty());
}

// The call and values shown can be corrected before "Log QSO"; the row carries the corrected
// call's own entity.
void TestQsoWindows::correctedByHand()
{
    QsoSession session({.lookups = &m_lookups, .language = [] { return QStringLiteral("EN"); }});
    TFqso qso(session);
    qso.show();
    session.currentQso().frequency = QStringLiteral("14.074");
    session.currentQso().mode = QStringLiteral("FT8");
    // K1AB is a K call and so starts with the United States entity; the correction to a Q1 call
    // has to replace it.
    session.answerToMe(QStringLiteral("K1AB"), QStringLiteral("R-12"));
    session.answerToMe(QStringLiteral("K1AB"), QStringLiteral("RR73"));
    // Types as a user would: selecting all first replaces the old text, and Return finishes the
    // edit so that the field's value is taken over.
    const auto type = [](QLineEdit *field, const QString &text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    // Typed in small letters and expected back as Q1ABC: the call is put in capitals when the edit
    // is finished.
    type(control<QLineEdit>(&qso, "EContactIndicatif"), QStringLiteral("q1abc"));
    type(control<QLineEdit>(&qso, "PContactRstS"), QStringLiteral("-04"));
    type(control<QLineEdit>(&qso, "PContactLocator"), QStringLiteral("jn18eu"));
    QCOMPARE(control<QLineEdit>(&qso, "EContactIndicatif")->text(), QStringLiteral("Q1ABC"));
    // Checked in the session's entry and not in the widget, since the entry is what gets logged.
    QCOMPARE(qso.entryState().values().rstSent, QStringLiteral("-04"));
    // Correcting the call does not start a new QSO; the start time and the report received stay.
    QCOMPARE(control<QLineEdit>(&qso, "PContactTimeOn")->text(), QStringLiteral("2359"));
    control<QToolButton>(&qso, "BLogEnter")->click();
    // The locator as the board's questions compare it.
    QCOMPARE(m_db->count(QStringLiteral("CALL='Q1ABC' AND RST_SENT='-04' AND RST_RCVD='-12' AND DXCC='901' "
                                        "AND COUNTRY='Someland' AND CONT='EU' AND GRIDSQUARE='JN18eu'")),
             1);
}

// "CQ DX K1DXB" without a locator, then "F4XYZ K1DXB R-10", RR73, Log QSO: a heard-locators line
// that older versions wrote from the whole message is no locator, and the row gets none.
void TestQsoWindows::onlyLocatorsLogged()
{
    // K1DXB has one line and it holds no locator, so nothing is found. The last line of K1DXC
    // holds none either, and the search falls back to its earlier FN42.
    m_tree->writeFile(QStringLiteral("init/decodeloc.kvl"), "K1DXB=CQ DX K1DXB\nK1DXC=FN42\nK1DXC=CQ K1DXC\n");
    QsoSession session({.lookups = &m_lookups, .language = [] { return QStringLiteral("EN"); }});
    TContact contact(session);
    TFqso qso(session);
    qso.show();
    session.statusReceived(status("K1DXB", 14074000, "FT8"));
    session.answerToMe(QStringLiteral("K1DXB"), QStringLiteral("R-10"));
    // While transmitting, a DX grid that is no locator leaves the locator alone.
    session.statusReceived(status("K1DXB", 14074000, "FT8", "-8", "CQ DX K1DXB", true));
    session.answerToMe(QStringLiteral("K1DXB"), QStringLiteral("RR73"));
    // Neither the file nor the DX grid gave a locator, and the field is left empty rather than
    // filled with message text.
    QVERIFY(control<QLineEdit>(&qso, "PContactLocator")->text().isEmpty());
    control<QToolButton>(&qso, "BLogEnter")->click();
    // The newest locator of a call is its last line that holds one.
    session.answerToMe(QStringLiteral("K1DXC"), QStringLiteral("-12"));
    QCOMPARE(control<QLineEdit>(&qso, "PContactLocator")->text(), QStringLiteral("FN42"));
    session.answerToMe(QStringLiteral("K1DXC"), QStringLiteral("73"));
    control<QToolButton>(&qso, "BLogEnter")->click();
    // In SQL an empty text is not NULL, so this also checks that the column is written as empty
    // text.
    QCOMPARE(m_db->count(QStringLiteral("CALL='K1DXB' AND GRIDSQUARE='' AND RST_RCVD='-10' AND BAND='20m'")), 1);
    QCOMPARE(m_db->count(QStringLiteral("CALL='K1DXC' AND GRIDSQUARE='FN42'")), 1);
}

// WSJT-X's own "QSO logged" goes into the log once, with the entity of its call; with the
// preference off it does not.
void TestQsoWindows::loggedInWsjtx()
{
    // Captured by reference and read when a message comes in, so the preference can change under a
    // running session.
    bool wanted = false;
    QsoSession session({.lookups = &m_lookups,
                        .language = [] { return QStringLiteral("EN"); },
                        .logFromWsjtx = [&] { return wanted; }});
    TFqso qso(session);
    // Starts from the bytes of a recorded message, so the way from the datagram to the row is
    // covered, not just the session.
    const auto parsed = wsjtx::parseDatagram(wsjtxFixture(QStringLiteral("qso-logged.hex")));
    QVERIFY(parsed.complete());
    // A reference into parsed, which has to stay alive while m is used. std::get throws if the
    // first message is of another type.
    const auto &m = std::get<wsjtx::QsoLoggedMessage>(parsed.messages.at(0));
    const PeerLoggedQso peer{m.dateTimeOn, m.dateTimeOff, m.dxCall,         m.dxGrid,
                             m.frequency,  m.mode,        m.reportSent, m.reportReceived};
    session.loggedInWsjtx(peer);
    // With the preference off the message leaves no row behind.
    QCOMPARE(rowCount(), 0);

    wanted = true;
    session.loggedInWsjtx(peer);
    session.loggedInWsjtx(peer); // sent again
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec(QStringLiteral("SELECT QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,RST_SENT,RST_RCVD,MODE,GRIDSQUARE,"
                                  "CQZ,ITUZ,DXCC,COUNTRY,STATE,CONT,QSL_SENT FROM adif")));
    QVERIFY(q.next());
    QStringList values;
    for (int i = 0; i < 17; ++i)
        values << q.value(i).toString();
    // K1ABC is not in the callsign database: no state, so no state zones either.
    QCOMPARE(values, (QStringList{"20261215", "1417", "1418", "K1ABC", "20m", "14.074", "-06", "-09", "FT8", "FN42",
                                  "", "", "291", "United States", "", "NA", "N"}));
    // The message was handed in twice with the preference on; a second row would show here.
    QVERIFY(!q.next());
    QCOMPARE(control<QLabel>(&qso, "LStatus")->text(), QStringLiteral("K1ABC 20m FT8 enregistré dans le log"));
}

namespace {

// The QSO of the fixture "qso-logged.hex": K1ABC, 2026-12-15 14:17-14:18, 14.074 MHz, FN42.
PeerLoggedQso fixturePeer()
{
    // Parsed afresh at each call, so a test can change its copy without touching another's.
    const auto parsed = wsjtx::parseDatagram(wsjtxFixture(QStringLiteral("qso-logged.hex")));
    const auto &m = std::get<wsjtx::QsoLoggedMessage>(parsed.messages.at(0));
    return PeerLoggedQso{m.dateTimeOn, m.dateTimeOff, m.dxCall,         m.dxGrid,
                         m.frequency,  m.mode,        m.reportSent, m.reportReceived};
}

// Opens the log at the given path instead of using m_db, because the disk test keeps its log in
// another place than the tree.
QStringList rowsOf(const QString &logPath)
{
    QStringList rows;
    FixtureDb db(logPath);
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("SELECT CALL,QSO_DATE,TIME_ON,TIME_OFF,BAND,FREQ,GRIDSQUARE FROM adif ORDER BY id"));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 7; ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// A "QSO logged" whose values are out of their range is not logged as it came: one line for the
// UDP window names it and what is wrong, and it waits below for the operator, who may log it
// (without the wrong value) or drop it.
void TestQsoWindows::wsjtxQsoOutOfRangeKeptForOperator_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("said"); // in the UDP line
    QTest::addColumn<QString>("row");  // once the operator logs it
    // 0xFFFFFFFF ms is 4294967295 ms, nearly 50 days, against the 86400000 ms of one day. The row
    // keeps the start time and leaves the end time empty.
    QTest::newRow("time off of 0xFFFFFFFF ms") << 0 << "time off of 24 h or more"
                                               << "K1ABC|20261215|1417||20m|14.074|FN42";
    // Exactly 24 h is the first value out of range, as a day ends at 23:59:59.999.
    QTest::newRow("time on of 24 h") << 1 << "time on of 24 h or more" << "K1ABC|20261215||1418|20m|14.074|FN42";
    // The band is worked out from the frequency, so a frequency that is refused leaves both
    // columns empty.
    QTest::newRow("frequency of 2^64-1") << 2 << "frequency of 18446744073709551615 Hz"
                                         << "K1ABC|20261215|1417|1418|||FN42";
    QTest::newRow("64-character grid") << 3 << "grid \"" + QString(64, 'X') + "\""
                                       << "K1ABC|20261215|1417|1418|20m|14.074|";
    // RR73 looks like a locator but is the closing message of a QSO, so it is refused as a grid
    // just as the 64 letters are.
    QTest::newRow("RR73 as grid") << 4 << "grid \"RR73\"" << "K1ABC|20261215|1417|1418|20m|14.074|";
}

void TestQsoWindows::wsjtxQsoOutOfRangeKeptForOperator()
{
    QFETCH(int, fault);
    QFETCH(QString, said);
    QFETCH(QString, row);
    QsoSession session({.lookups = &m_lookups,
                        .language = [] { return QStringLiteral("EN"); },
                        .logFromWsjtx = [] { return true; }});
    TFqso qso(session);
    QSignalSpy udp(&session, &QsoSession::udpLogLine);
    qso.show();
    PeerLoggedQso peer = fixturePeer();
    switch (fault) {
    // The flag carries the fault and the time is set to the start of the day. Without the flag,
    // midnight would pass as a valid 0000; the date itself is still good and is logged. Case 1
    // does the same for the start.
    case 0: peer.timeOffOutOfRange = true; peer.timeOff = peer.timeOff.date().startOfDay(Qt::UTC); break;
    case 1: peer.timeOnOutOfRange = true; peer.timeOn = peer.timeOn.date().startOfDay(Qt::UTC); break;
    case 2: peer.frequencyHz = std::numeric_limits<quint64>::max(); break;
    case 3: peer.grid = QString(64, 'X'); break;
    case 4: peer.grid = QStringLiteral("RR73"); break;
    }
    session.loggedInWsjtx(peer);
    session.loggedInWsjtx(peer); // sent again: still one QSO set aside
    QCOMPARE(rowCount(), 0);
    // Each message gets its line for the UDP window, the repeat included, although just one QSO is
    // set aside.
    QCOMPARE(udp.size(), 2);
    const QString line = udp[0][0].toString();
    QVERIFY2(!line.contains(QLatin1Char('\n')) && line.contains(QLatin1String("K1ABC")) && line.contains(said),
             qPrintable(line));
    QCOMPARE(qso.entryState().pending().size(), 1);
    // The two lists differ in who may write: retryAwaitingLog() takes what is in awaitingLog(),
    // while a QSO that is in pending() alone waits for a click.
    QVERIFY(qso.entryState().awaitingLog().isEmpty()); // the operator's to check, never written unasked
    QVERIFY(control<QWidget>(&qso, "PPending")->isVisible());
    QVERIFY(control<QLabel>(&qso, "LStatus")->text().contains(QLatin1String("K1ABC")));
    // Run on purpose with the doubtful QSO waiting: the automatic try must leave it alone.
    session.retryAwaitingLog();
    QCOMPARE(rowCount(), 0);

    control<QToolButton>(&qso, "BLogPending")->click();
    QCOMPARE(rowsOf(m_tree->file(QStringLiteral("sqlite/log.sqlite"))), QStringList{row});
    QVERIFY(qso.entryState().pending().isEmpty());
}

// A "QSO logged" that the log cannot take (its disk is full) is kept, named in the message, and
// written once the log can take it: by the next try or by the operator's click.
void TestQsoWindows::wsjtxQsoKeptWhileDiskFull_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::newRow("written when the log can take it") << false;
    QTest::newRow("written by the operator's click") << true;
}

void TestQsoWindows::wsjtxQsoKeptWhileDiskFull()
{
    QFETCH(bool, byClick);
    SmallDisk disk;
    // Without the rights to mount the small disk the test is skipped and does not fail.
    if (!disk.mounted())
        QSKIP("needs root to mount a small tmpfs");
    const QString oldBase = AppPaths::baseDir();
    // A failing check returns from the function at once; the guard puts the base folder back on
    // that way out too, so later tests find their own tree.
    const auto restore = qScopeGuard([&] { AppPaths::setBaseDir(oldBase); });
    AppPaths::setBaseDir(disk.path());
    QVERIFY(QDir().mkpath(disk.path() + QStringLiteral("sqlite")));
    const QString logPath = disk.path() + QStringLiteral("sqlite/log.sqlite");
    // The unnamed object is gone at the end of the statement. The table has to exist before the
    // disk is filled, as there would be no room for it afterwards.
    FixtureDb(logPath).createTable();

    QsoSession session({.lookups = &m_lookups,
                        .language = [] { return QStringLiteral("EN"); },
                        .logFromWsjtx = [] { return true; }});
    TFqso qso(session);
    qso.show();
    // Filled after the window is up, so that the write of the QSO is what meets the full disk.
    disk.fill();
    const PeerLoggedQso peer = fixturePeer();
    session.loggedInWsjtx(peer);
    session.loggedInWsjtx(peer); // sent again while the disk is still full
    QCOMPARE(qso.entryState().pending().size(), 1);
    // One QSO stands in both lists: pending() shows it to the operator, and awaitingLog() lets the
    // next try write it unasked. The repeat adds nothing to either.
    QCOMPARE(qso.entryState().awaitingLog().size(), 1);
    QVERIFY(control<QWidget>(&qso, "PPending")->isVisible());
    const QString message = control<QLabel>(&qso, "LStatus")->text();
    // The message carries call, date, time and band, enough to find the QSO again if it never gets
    // into the log.
    QVERIFY2(message.contains(QLatin1String("K1ABC, 2026-12-15 14:17 UTC, 20m")), qPrintable(message));
    session.retryAwaitingLog(); // still full: kept
    QCOMPARE(qso.entryState().awaitingLog().size(), 1);

    disk.freeSpace();
    // Both ways have to end alike, with one row, both lists empty and the usual message.
    if (byClick)
        control<QToolButton>(&qso, "BLogPending")->click();
    else
        session.retryAwaitingLog();
    QCOMPARE(rowsOf(logPath), QStringList{QStringLiteral("K1ABC|20261215|1417|1418|20m|14.074|FN42")});
    QVERIFY(qso.entryState().pending().isEmpty() && qso.entryState().awaitingLog().isEmpty());
    QCOMPARE(control<QLabel>(&qso, "LStatus")->text(), QStringLiteral("K1ABC 20m FT8 enregistré dans le log"));
    // Nothing waits any more, so this try writes nothing. The repeat after it is recognised from
    // the log, as the lists are already empty.
    session.retryAwaitingLog();
    session.loggedInWsjtx(peer); // sent once more: the log has it
    QCOMPARE(rowsOf(logPath).size(), 1);
}

// Real widgets need a QApplication, which this macro creates because the program is built with Qt
// Widgets.
QTEST_MAIN(TestQsoWindows)
#include "TestQsoWindows.moc"
