/*
 * Checks how a QSO is built up from received messages, which values it shows, and what is handed
 * over for the log. Each test starts from a settable clock and a fresh contact, and builds its
 * entry on that contact, so a later write to the contact plays the part of the rig changing
 * frequency or mode. Time moves only when a test assigns it. Other tests feed tables of input
 * straight to the functions that parse an answer, check a QSO sent by WSJT-X and format a report.
 */
#include "log/AnswerToMe.h"
#include "log/ContactUpdate.h"
#include "log/CurrentQso.h"
#include "log/LogDatabase.h"
#include "log/QsoEntryState.h"
#include "log/QsoLogging.h"
#include "settings/Clock.h"
#include "settings/KelvoranError.h"

#include "LogFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The QSO being entered, without a window: what the operator sees and what "Log QSO" writes.
class TestQsoEntry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void qsoAcrossMidnight();
    void endTime_data();
    void endTime();
    void logValuesOnlyClearedOnceWritten();
    void bandShownIsTheBandLogged();
    void typedLocator_data();
    void typedLocator();
    void peerQsoRanges_data();
    void peerQsoRanges();
    void answerToMe_data();
    void answerToMe();
    void formatReport_data();
    void formatReport();

private:
    // The text has to end in Z: without it the ISO format is read as local time, and toUTC() would
    // then shift it by the machine's offset.
    static QDateTime utc(const char *text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODate).toUTC(); }
    // Only Q1XYZ has been heard, so a locator shown for another call must have come from a message
    // or from typing.
    static QString heardLocator(const QString &call) { return call == QLatin1String("Q1XYZ") ? QStringLiteral("KP20") : QString(); }

    // A member, because init() installs its address and each test goes on moving the time through
    // it.
    ManualClock m_clock;
    // Entries are built on this object and see later changes to it, so tests assign to it in
    // place.
    CurrentQso m_qso;
};

// Qt Test runs this before each test function and each data row, so a row that moved the clock
// into 2027 does not affect the next one.
void TestQsoEntry::init()
{
    // Thirty seconds before midnight at a year's end, so that a start and an end taken a minute
    // apart differ in day, month and year.
    m_clock.now = utc("2026-12-31T23:59:30Z");
    Clock::install(&m_clock);
    // The same test object serves all the tests, so the frequency and mode left by the previous
    // one have to go.
    m_qso = CurrentQso();
    m_qso.frequency = QStringLiteral("14.074");
    m_qso.regionCode = QStringLiteral("AL");
}

// Also runs after a failed row, so the clock installed by init() is not left in place.
void TestQsoEntry::cleanup() { Clock::install(nullptr); }

// Date and start time are fixed by the first answer and the end time by the RR73, so one QSO can
// carry a start of 2359 and an end of 0000 under the earlier date.
void TestQsoEntry::qsoAcrossMidnight()
{
    QsoEntryState entry(m_qso, heardLocator);
    QSignalSpy changed(&entry, &QsoEntryState::changed);

    // 23:59:30: the answer to the operator's CQ starts the QSO.
    entry.answerToMe(QStringLiteral("K1AL"), QStringLiteral("EM63"));
    QCOMPARE(entry.dateShown(), QStringLiteral("31/12/2026"));
    QCOMPARE(entry.values().dateExport, QStringLiteral("20261231"));
    // Seconds are cut, not rounded: 23:59:30 gives 2359.
    QCOMPARE(entry.values().timeOn, QStringLiteral("2359"));
    QCOMPARE(entry.values().band, QStringLiteral("20m"));
    QCOMPARE(entry.values().locator, QStringLiteral("EM63"));
    // A locator opens the QSO but does not end it, so there is nothing to log yet.
    QVERIFY(!entry.logEnabled());
    QVERIFY(!changed.isEmpty());

    // After midnight the same call continues the QSO of the day before.
    m_clock.now = utc("2027-01-01T00:00:15Z");
    // The date has changed but the call has not, and it is the call that decides whether this is
    // still the same QSO.
    entry.answerToMe(QStringLiteral("K1AL"), QStringLiteral("R-12"));
    ContactEffects sent;
    // The report sent comes from the contact's side, the one received from the station's "R-12";
    // the row needs both.
    sent.fillQsoEntry = true;
    sent.reportSent = QStringLiteral("-07");
    entry.fillFromContact(sent);
    m_clock.now = utc("2027-01-01T00:00:45Z");
    entry.answerToMe(QStringLiteral("K1AL"), QStringLiteral("RR73"));
    QVERIFY(entry.logEnabled());

    // A copy, taken before logged() empties the entry.
    const QsoEntry logged = entry.valuesToLog();
    // The extra parentheses are needed: the preprocessor does not see braces as grouping, so the
    // commas of the lists would split the macro's arguments.
    QCOMPARE((QStringList{logged.dateExport, logged.timeOn, logged.timeOff, logged.call, logged.band, logged.rstSent,
                          logged.rstReceived, logged.locator}),
             (QStringList{"20261231", "2359", "0000", "K1AL", "20m", "-07", "-12", "EM63"}));

    // Clearing is a step of its own, so the caller can hold it back until the row is written.
    entry.logged();
    QVERIFY(!entry.logEnabled());
    QVERIFY(entry.dateShown().isEmpty() && entry.values().timeOn.isEmpty() && entry.values().locator.isEmpty());
    // The call goes too: the same station answering again starts a new QSO. The rig's frequency
    // stays.
    QVERIFY(entry.values().call.isEmpty());
    QCOMPARE(m_qso.frequency, QStringLiteral("14.074"));
    QCOMPARE(m_qso.regionCode, QStringLiteral("AL"));

    // Another station starts a new QSO, on the new day; its locator comes from the heard ones.
    m_qso.frequency = QStringLiteral("7.074");
    // The message brings a report and no locator, which leaves the heard ones as the source of
    // KP20. The clock still stands at 00:00:45, hence 0000 on 01/01/2027.
    entry.answerToMe(QStringLiteral("Q1XYZ"), QStringLiteral("-09"));
    QCOMPARE(entry.dateShown(), QStringLiteral("01/01/2027"));
    QCOMPARE(entry.values().timeOn, QStringLiteral("0000"));
    QCOMPARE(entry.values().band, QStringLiteral("40m"));
    QCOMPARE(entry.values().locator, QStringLiteral("KP20"));
}

void TestQsoEntry::endTime_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("timeOff");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("73 of the station") << "73" << "0003" << true;
    QTest::newRow("H man") << "H man" << "0003" << true;
    // With no end noted the button stays disabled, and valuesToLog() takes the time of the call,
    // 00:10.
    QTest::newRow("none: taken when logged") << "" << "0010" << false;
}

// Three moments are kept apart: start at 23:59:30, end at 00:03:59, logging at 00:10:00. An end
// already noted wins over the moment of logging, and 00:03:59 gives 0003, not 0004.
void TestQsoEntry::endTime()
{
    QFETCH(QString, how);
    QsoEntryState entry(m_qso, heardLocator);
    entry.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("+03"));
    m_clock.now = utc("2027-01-01T00:03:59Z");
    if (how == QLatin1String("H man"))
        entry.setTimeOffNow();
    else if (!how.isEmpty())
        entry.answerToMe(QStringLiteral("Q1ABC"), how);
    QTEST(entry.logEnabled(), "enabled");
    // Moved on before the values are read; otherwise a noted end and one taken at logging would
    // look the same.
    m_clock.now = utc("2027-01-01T00:10:00Z");
    QTEST(entry.valuesToLog().timeOff, "timeOff");
    QCOMPARE(entry.values().timeOn, QStringLiteral("2359"));
}

void TestQsoEntry::logValuesOnlyClearedOnceWritten()
{
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the database is let go before its directory
    // is removed. The file has no adif table at this point.
    FixtureDb db(dir.filePath(QStringLiteral("log.sqlite")));
    LogConnection connection(QStringLiteral("TestQsoEntry"), dir.filePath(QStringLiteral("log.sqlite")));
    QsoEntryState entry(m_qso, heardLocator);
    // Set after the entry was built but before the first answer, which is when the QSO takes it
    // up.
    m_qso.mode = QStringLiteral("FT8");
    entry.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("R-12"));
    entry.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("RR73"));

    // No table yet: the insert fails, and the QSO stays as it was, ready to be logged again.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, InsertQso(connection, entry.valuesToLog(), m_qso));
    // valuesToLog() was called for the failed insert too, so reading the values must not by itself
    // clear or disable anything.
    QVERIFY(entry.logEnabled());
    QCOMPARE(entry.values().rstReceived, QStringLiteral("-12"));
    QCOMPARE(m_qso.frequency, QStringLiteral("14.074"));

    // The same entry is then logged again with nothing retyped.
    db.createTable();
    InsertQso(connection, entry.valuesToLog(), m_qso);
    entry.logged();
    QSqlQuery q(db.db());
    QVERIFY(q.exec(QStringLiteral("SELECT CALL, TIME_ON, TIME_OFF, BAND, FREQ, RST_RCVD, MODE FROM adif")));
    QVERIFY(q.next());
    QStringList row;
    for (int i = 0; i < 7; ++i)
        row << q.value(i).toString();
    // Both times are 2359 because the clock does not move in this test.
    QCOMPARE(row, (QStringList{"Q1ABC", "2359", "2359", "20m", "14.074", "-12", "FT8"}));
    // One row only: the failed attempt left nothing behind.
    QVERIFY(!q.next());
}

namespace {

// The QSO entry window as ParseAnswerToMe sees it, with a heard-locators file of two calls.
class FakeAnswerTarget : public AnswerTarget {
public:
    // An empty string means that the parser did not set the value, which is what the empty cells
    // of the data table compare with.
    QString loc, report, timeOff;
    bool logEnabled = false;
    // Kept apart from loc, so that a lookup that found nothing can be told from no lookup at all.
    QStringList lookups;
    QString locator() const override { return loc; }
    void setLocator(const QString &l) override { loc = l; }
    void setReportReceived(const QString &r) override { report = r; }
    // The answer comes back through loc, not as a return value; for an unheard call loc stays as
    // it was.
    void lookupHeardLocator(const QString &call) override
    {
        lookups << call;
        if (call.compare("Q1ABC", Qt::CaseInsensitive) == 0)
            loc = "JN05";
    }
    void setTimeOff(const QString &t) override { timeOff = t; }
    void enableLogButton() override { logEnabled = true; }
};

} // namespace

// After "Log QSO" the next station's QSO shows the band it will be logged with, and a QSO
// started before the contact knew the frequency shows it once a status brings it.
void TestQsoEntry::bandShownIsTheBandLogged()
{
    QsoEntryState entry(m_qso, heardLocator);
    m_qso.mode = QStringLiteral("FT8");
    entry.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("R-12"));
    entry.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("RR73"));
    // The result is not needed here; the call keeps the order of a real logging, values first and
    // logged() after.
    entry.valuesToLog();
    entry.logged();
    // No status comes in between, so band and mode must be taken again from the contact.
    entry.answerToMe(QStringLiteral("Q2XYZ"), QStringLiteral("-05"));
    QCOMPARE(entry.values().band, QStringLiteral("20m"));
    QCOMPARE(entry.values().mode, QStringLiteral("FT8"));
    QCOMPARE(entry.valuesToLog().band, entry.values().band);

    // No status yet when the QSO starts: the band comes with the first one.
    entry.clear();
    // Assigned in place, so the entry now sees a contact without frequency, and with no frequency
    // there is no band.
    m_qso = CurrentQso();
    entry.answerToMe(QStringLiteral("Q3NEW"), QStringLiteral("-09"));
    QVERIFY(entry.values().band.isEmpty());
    // Created after the QSO has started, so it counts only the signal caused by the status below.
    QSignalSpy changed(&entry, &QsoEntryState::changed);
    m_qso.frequency = QStringLiteral("7.074");
    m_qso.mode = QStringLiteral("FT4");
    entry.fillFromContact(ContactEffects{}); // receiving: no report, no locator
    QVERIFY(!changed.isEmpty());
    QCOMPARE(entry.values().band, QStringLiteral("40m"));
    QCOMPARE(entry.values().frequency, QStringLiteral("7.074"));
    // A later status on another band does not move a QSO that has its own.
    m_qso.frequency = QStringLiteral("14.074");
    entry.fillFromContact(ContactEffects{});
    QCOMPARE(entry.values().band, QStringLiteral("40m"));
    // The rig is on 14.074 by now; the values to log must be those shown, not a fresh reading of
    // the contact.
    const QsoEntry logged = entry.valuesToLog();
    QCOMPARE((QStringList{logged.band, logged.frequency, logged.mode}), (QStringList{"40m", "7.074", "FT4"}));
}

// Refused text leaves the JN05 that was there, while empty text is accepted and clears it.
void TestQsoEntry::typedLocator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("locator");
    QTest::newRow("locator") << "fn42" << "FN42";
    // Spaces are trimmed and case is put in the stored form: first pair upper, last pair lower.
    QTest::newRow("six characters") << " fn42ab " << "FN42ab";
    QTest::newRow("emptied") << "" << "";
    QTest::newRow("a message") << "CQ DX K1DXB" << "JN05";
    QTest::newRow("field past R") << "ZZ42" << "JN05";
    QTest::newRow("seven characters") << "FN42abc" << "JN05";
}

void TestQsoEntry::typedLocator()
{
    QFETCH(QString, typed);
    QsoEntryState entry(m_qso, heardLocator);
    // Gives the entry a locator first, so that a refused edit (JN05) differs from an emptied
    // field.
    entry.answerToMe(QStringLiteral("Q1ABC"), QStringLiteral("JN05"));
    entry.edit(QsoEntryState::Field::Locator, typed);
    QTEST(entry.values().locator, "locator");
}

// What of WSJT-X's "QSO logged" is within its range, and the row's values of it.
void TestQsoEntry::peerQsoRanges_data()
{
    QTest::addColumn<quint64>("hertz");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("faults");
    QTest::addColumn<QString>("values"); // frequency|band|locator
    QTest::newRow("20 m") << quint64(14074000) << "FN42" << 0 << "14.074|20m|FN42";
    QTest::newRow("no grid") << quint64(7074000) << "" << 0 << "7.074|40m|";
    QTest::newRow("grid in its stored form") << quint64(7074000) << "fn42AB" << 0 << "7.074|40m|FN42ab";
    // A frequency without a band is not a fault: 475000 Hz is written as 0.475 and the band stays
    // empty.
    QTest::newRow("below a megahertz") << quint64(475000) << "" << 0 << "0.475||";
    QTest::newRow("zero") << quint64(0) << "" << 0 << "0.000||";
    QTest::newRow("10 GHz") << quint64(10368100000) << "" << 0 << "10368.100||";
    QTest::newRow("300 GHz") << quint64(300000000000) << "" << 0 << "300000.000||";
    // The limit itself is allowed; one hertz more is a fault, and the frequency is then left
    // empty.
    QTest::newRow("above 300 GHz") << quint64(300000000001) << "" << int(PeerQsoCheck::Frequency) << "||";
    // As a signed 64-bit number this would be -1 and pass a check for an upper limit only.
    QTest::newRow("2^64-1") << std::numeric_limits<quint64>::max() << "" << int(PeerQsoCheck::Frequency) << "||";
    QTest::newRow("64 characters") << quint64(14074000) << QString(64, 'A') << int(PeerQsoCheck::Grid) << "14.074|20m|";
    // RR73 has the shape of a locator but is a sign-off. A grid fault empties the locator only;
    // frequency and band stay.
    QTest::newRow("RR73") << quint64(14074000) << "RR73" << int(PeerQsoCheck::Grid) << "14.074|20m|";
    QTest::newRow("a message") << quint64(14074000) << "CQ DX K1DXB" << int(PeerQsoCheck::Grid) << "14.074|20m|";
}

void TestQsoEntry::peerQsoRanges()
{
    QFETCH(quint64, hertz);
    QFETCH(QString, grid);
    PeerLoggedQso peer;
    // timeOn is left unset, so the entry must take its start from the end: both come out as 1418.
    peer.timeOff = utc("2026-12-15T14:18:10Z");
    peer.call = QStringLiteral("k1abc");
    peer.frequencyHz = hertz;
    peer.grid = grid;
    const PeerQsoCheck check = CheckPeerQso(peer);
    QTEST(check.faults, "faults");
    QTEST(QStringList({check.entry.frequency, check.entry.band, check.entry.locator}).join('|'), "values");
    // Expected for each row alike: a fault in frequency or grid does not touch the call, put in
    // capitals, or the date and times.
    QCOMPARE((QStringList{check.entry.call, check.entry.dateExport, check.entry.timeOn, check.entry.timeOff}),
             (QStringList{"K1ABC", "20261215", "1418", "1418"}));
}

// A time in the last column also means that the log button must have been enabled.
void TestQsoEntry::answerToMe_data()
{
    QTest::addColumn<QString>("third");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("locatorBefore");
    QTest::addColumn<QString>("locator");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("lookedUp");
    QTest::addColumn<QString>("timeOff");
    QTest::newRow("locator") << "JN05" << "Q1ABC" << "" << "JN05" << "" << false << "";
    QTest::newRow("longer locator in its stored form") << "JN05AB" << "Q1ABC" << "" << "JN05ab" << "" << false << "";
    QTest::newRow("lower case") << "jn05" << "Q1ABC" << "" << "JN05" << "" << false << "";
    // Only a whole word that is a locator is one.
    QTest::newRow("word beginning with a locator") << "JN05X" << "Q1ABC" << "IO91" << "IO91" << "" << false << "";
    QTest::newRow("the whole text of a message") << "CQ DX K1DXB" << "Q1ABC" << "" << "" << "" << false << "";
    QTest::newRow("locator replaces") << "IO91" << "Q1ABC" << "JN05" << "IO91" << "" << false << "";
    QTest::newRow("locator past R is none") << "SS12" << "Q1ABC" << "" << "" << "" << false << "";
    // The R is dropped from the report, and the heard locators are asked because none is known
    // yet.
    QTest::newRow("R-07 with empty locator") << "R-07" << "Q1ABC" << "" << "JN05" << "-07" << true << "";
    QTest::newRow("report with locator known") << "-12" << "Q1ABC" << "KN73" << "KN73" << "-12" << false << "";
    QTest::newRow("report of an unheard call") << "R+05" << "Q7NEW" << "" << "" << "+05" << true << "";
    // Outside the accepted range it is no report at all, so it does not start a lookup either.
    QTest::newRow("report out of range") << "-45" << "Q1ABC" << "" << "" << "" << false << "";
    QTest::newRow("RR73") << "RR73" << "Q1ABC" << "" << "" << "" << false << "2207";
    QTest::newRow("73") << "73" << "Q1ABC" << "IO91" << "IO91" << "" << false << "2207";
    // Unlike RR73 this can be a real locator as well as a sign-off, so both effects are expected.
    QTest::newRow("KN73 is locator and 73") << "KN73" << "Q1ABC" << "" << "KN73" << "" << false << "2207";
    QTest::newRow("RRR") << "RRR" << "Q1ABC" << "" << "" << "" << false << "";
}

void TestQsoEntry::answerToMe()
{
    QFETCH(QString, third);
    QFETCH(QString, call);
    QFETCH(QString, locatorBefore);
    QFETCH(QString, timeOff);
    FakeAnswerTarget target;
    target.loc = locatorBefore;
    // Passed in directly; the parser must use this clock and not the installed one. 22:07:59 gives
    // 2207.
    ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(22, 7, 59), Qt::UTC));
    ParseAnswerToMe(third, call, target, clock);
    QTEST(target.loc, "locator");
    QTEST(target.report, "report");
    QTEST(!target.lookups.isEmpty(), "lookedUp");
    QCOMPARE(target.timeOff, timeOff);
    QCOMPARE(target.logEnabled, !timeOff.isEmpty());
}

// A report comes out as a sign and two digits; text that is empty or too long gives an empty
// string.
void TestQsoEntry::formatReport_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("report");
    QTest::newRow("-5") << "-5" << "-05";
    QTest::newRow("7") << "7" << "+07";
    QTest::newRow("15") << "15" << "+15";
    QTest::newRow("-12") << "-12" << "-12";
    QTest::newRow("+07") << "+07" << "+07";
    QTest::newRow("+5 keeps one sign") << "+5" << "+05";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("too long") << "-123" << "";
}

void TestQsoEntry::formatReport()
{
    QFETCH(QString, text);
    QTEST(FormatReport(text), "report");
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestQsoEntry)
#include "TestQsoEntry.moc"
