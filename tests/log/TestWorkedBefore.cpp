/*
 * Checks the counting questions put to the SQLite log: whether a call, state, entity or square was
 * worked or confirmed on a band and mode. One log with seven rows is filled at the start and only
 * read by the table-driven tests, while the tests that write or need a broken log make their own.
 * Those use a second connection as the other program that writes. They show when a committed row
 * becomes visible, that a question holds up no writer, and how long a read may be kept.
 */
#include "common/TestDataTree.h"
#include "log/LogFixture.h"
#include "log/LogSchema.h"
#include "log/WorkedBefore.h"
#include "refdata/Band.h"
#include "settings/KelvoranError.h"

#include <QFile>
#include <QTest>
#include <memory>

class TestWorkedBefore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bandFromFrequency_data();
    void bandFromFrequency();
    void counts_data();
    void counts();
    void refusesColumnsOutsideTheTable_data();
    void refusesColumnsOutsideTheTable();
    void answersFollowCommitsAndBlockNoWriter();
    void keptReadsLastOneTurnOrUntilTheProgramWrites();
    void emptyMissingAndTablelessLogs();

private:
    // Holds the folder of the shared log for the whole run; it must outlive every test that opens
    // m_path.
    std::unique_ptr<TestDataTree> m_tree;
    QString m_path;
};

void TestWorkedBefore::initTestCase()
{
    m_tree = std::make_unique<TestDataTree>();
    m_path = m_tree->file("sqlite/log.sqlite");
    ensureLogDatabase(m_path);
    FixtureDb db(m_path);
    // Rows that name no DXCC are expected to count under entity 291 in the tests below. This row
    // carries a six-character locator and the next a four-character one, so the square questions
    // meet both forms.
    db.insert(qso("Q1ABC", "20260101", "1200", "20m", "JT65", {{"QSL_RCVD", "Y"}, {"GRIDSQUARE", "JN05AB"}, {"STATE", "75"}}));
    db.insert(qso("Q1ABC", "20260102", "1300", "40m", "FT8", {{"GRIDSQUARE", "JN05"}}));
    db.insert(qso("Q2XYZ", "20260103", "1400", "20m", "FT8", {{"QSL_RCVD", "R"}, {"DXCC", "230"}, {"GRIDSQUARE", "JO31"}}));
    // The mode in small letters is deliberate: the row is confirmed on 20m, yet must not count
    // when FT8 is asked.
    db.insert(qso("Q3LOW", "20260104", "1500", "20m", "ft8", {{"QSL_RCVD", "Y"}}));
    db.insert(qso("Q4OLD", "20260105", "1600", "20m", "FT8", {{"DXCC", "100"}, {"QSL_RCVD", "Y"}}));
    // A row without a band, confirmed with a small y: it counts as worked for the empty band but
    // not as confirmed.
    db.insert(qso("Q5NOB", "20260106", "1700", "", "FT8", {{"QSL_RCVD", "y"}}));
    db.insert(qso("Q6O'K", "20260107", "1800", "20m", "FT8", {{"COUNTRY", "Côte d'Ivoire"}}));
}

void TestWorkedBefore::bandFromFrequency_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("band");
    // An empty band means that none is found. 28.074 gives 10m but 29.600 gives nothing, and the
    // text is taken as it stands: a leading zero, a leading blank or a missing decimal point
    // (14074) finds no band.
    const char *rows[][2] = {{"14.074", "20m"}, {"3.573", "80m"}, {"10.136", "30m"}, {"1.840", "160m"},
                             {"144.174", "2m"}, {"28.074", "10m"}, {"29.600", ""},   {"50.313", "6m"},
                             {"70.100", ""},    {"5.357", "60m"},  {"7.074", "40m"},  {"14074", ""},
                             {".474", ""},      {"", ""},          {"432.174", ""},   {"2.000", ""},
                             {"014.074", ""},   {" 14.074", ""}};
    // The row with the empty frequency gets a name of its own, so that a failure can be told apart
    // in the report.
    for (const auto &row : rows)
        QTest::newRow(row[0][0] ? row[0] : "empty") << QString(row[0]) << QString(row[1]);
}

void TestWorkedBefore::bandFromFrequency()
{
    QFETCH(QString, frequency);
    QFETCH(QString, band);
    QCOMPARE(BandFromFrequency(frequency), band);
}

// The order of the arguments depends on the operation. "worked" takes column, value, mode, band
// and entity; "confirmed" and "square" take the same without the entity; "callConfirmed" takes
// call, mode, band and the QSL_RCVD value asked for.
void TestWorkedBefore::counts_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("expected");
    auto row = [](const char *name, const char *op, QStringList args, int expected) {
        QTest::newRow(name) << QString(op) << args << expected;
    };
    row("call worked on its band and mode", "worked", {"CALL", "Q1ABC", "JT65", "20m", "291"}, 1);
    row("other mode on the same band is new", "worked", {"CALL", "Q1ABC", "FT8", "20m", "291"}, 0);
    row("same mode on another band is new", "worked", {"CALL", "Q1ABC", "JT65", "40m", "291"}, 0);
    row("row of another entity is not counted", "worked", {"CALL", "Q4OLD", "FT8", "20m", "291"}, 0);
    row("lower-case mode is another mode", "worked", {"CALL", "Q3LOW", "FT8", "20m", "291"}, 0);
    row("call with a suffix is another call", "worked", {"CALL", "Q1ABC/P", "JT65", "20m", "291"}, 0);
    row("call compared case-sensitively", "worked", {"CALL", "q1abc", "JT65", "20m", "291"}, 0);
    row("empty band counts only band-less rows", "worked", {"CALL", "Q5NOB", "FT8", "", "291"}, 1);
    row("empty band is new for the others", "worked", {"CALL", "Q1ABC", "JT65", "", "291"}, 0);
    row("state worked", "worked", {"STATE", "75", "JT65", "20m", "291"}, 1);
    row("quote in a value is plain text", "worked", {"CALL", "Q6O'K", "FT8", "20m", "291"}, 1);
    row("entity confirmed", "confirmed", {"DXCC", "291", "JT65", "20m"}, 1);
    row("R is not a confirmation", "confirmed", {"DXCC", "230", "FT8", "20m"}, 0);
    row("lower-case y is not a confirmation", "confirmed", {"DXCC", "291", "FT8", ""}, 0);
    // The only Y rows on 20m under entity 291 have the modes JT65 and ft8, so the answer 0 depends
    // on modes being compared case-sensitively.
    row("entity confirmed only in another mode", "confirmed", {"DXCC", "291", "FT8", "20m"}, 0);
    row("call confirmed", "callConfirmed", {"Q1ABC", "JT65", "20m", "Y"}, 1);
    row("call unconfirmed on 40m", "callConfirmed", {"Q1ABC", "FT8", "40m", "Y"}, 0);
    // The 40m row was inserted without QSL_RCVD and is expected to count as N.
    row("call with N asked", "callConfirmed", {"Q1ABC", "FT8", "40m", "N"}, 1);
    // The first four characters of the stored locator are what counts: JN05AB answers to JN05. The
    // value asked is not shortened, so asking for JN05AB finds nothing, even with that very
    // locator in the log.
    row("square of a six-character locator", "square", {"GRIDSQUARE", "JN05", "JT65", "20m"}, 1);
    row("square of a four-character locator", "square", {"GRIDSQUARE", "JN05", "FT8", "40m"}, 1);
    row("six-character value never matches", "square", {"GRIDSQUARE", "JN05AB", "JT65", "20m"}, 0);
    row("square on another band", "square", {"GRIDSQUARE", "JO31", "FT8", "40m"}, 0);
}

void TestWorkedBefore::counts()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, args);
    QFETCH(int, expected);
    WorkedBefore log(m_path);
    // No row expects -1, so a result that was never assigned could not pass.
    int result = -1;
    if (operation == "worked")
        result = log.CountWorked(args[0], args[1], args[2], args[3], args[4]);
    else if (operation == "confirmed")
        result = log.CountConfirmed(args[0], args[1], args[2], args[3]);
    else if (operation == "callConfirmed")
        result = log.CountCallConfirmed(args[0], args[1], args[2], args[3]);
    else
        result = log.CountWorkedSquare(args[0], args[1], args[2], args[3]);
    QCOMPARE(result, expected);
    // The same question again on the kept statement gives the same answer.
    if (operation == "worked")
        QCOMPARE(log.CountWorked(args[0], args[1], args[2], args[3], args[4]), expected);
}

void TestWorkedBefore::refusesColumnsOutsideTheTable_data()
{
    QTest::addColumn<QString>("column");
    QTest::newRow("statement text") << "CALL) FROM adif; DROP TABLE adif; --";
    QTest::newRow("unknown name") << "NAME";
    QTest::newRow("case differs") << "call";
    QTest::newRow("id") << "id";
    QTest::newRow("empty") << "";
}

// A column name cannot be bound as a value in SQL, so it has to be checked against known names
// before it enters a statement. All three methods that take a column must throw, and the check is
// exact: "call" is refused although "CALL" is accepted.
void TestWorkedBefore::refusesColumnsOutsideTheTable()
{
    QFETCH(QString, column);
    WorkedBefore log(m_path);
    QVERIFY_THROWS_EXCEPTION(KelvoranError, log.CountWorked(column, "x", "FT8", "20m", "291"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, log.CountConfirmed(column, "x", "FT8", "20m"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, log.CountWorkedSquare(column, "x", "FT8", "20m"));
    FixtureDb db(m_path);
    // The seven rows from initTestCase() are still there, so the statement text passed as a column
    // was not carried out.
    QCOMPARE(db.count(), 7);
}

void TestWorkedBefore::answersFollowCommitsAndBlockNoWriter()
{
    TestDataTree tree;
    const QString path = tree.file("log.sqlite");
    ensureLogDatabase(path);
    WorkedBefore log(path);
    // Asked before the row exists, so the later answer of 1 on the same object shows that no
    // earlier result is held back.
    QCOMPARE(log.CountWorked("CALL", "Q7NEW", "FT8", "20m", "291"), 0);
    FixtureDb writer(path);
    writer.exec("PRAGMA busy_timeout=0"); // a blocked write would fail at once
    // The insert succeeds only if the count before it left no read open that blocks the writer.
    QVERIFY(writer.exec("INSERT INTO adif (CALL, MODE, BAND, DXCC, QSL_RCVD) VALUES ('Q7NEW','FT8','20m','291','N')"));
    QCOMPARE(log.CountWorked("CALL", "Q7NEW", "FT8", "20m", "291"), 1);
    QCOMPARE(log.CountCallConfirmed("Q7NEW", "FT8", "20m", "Y"), 0);
    QVERIFY(writer.exec("UPDATE adif SET QSL_RCVD='Y' WHERE CALL='Q7NEW'"));
    QCOMPARE(log.CountCallConfirmed("Q7NEW", "FT8", "20m", "Y"), 1);
    // A transaction of another connection that is not committed is not seen.
    QVERIFY(writer.exec("BEGIN"));
    // The delete stays inside the open transaction, so the count that follows must still find the
    // row; it drops to 0 only after COMMIT.
    QVERIFY(writer.exec("DELETE FROM adif"));
    QCOMPARE(log.CountWorked("CALL", "Q7NEW", "FT8", "20m", "291"), 1);
    QVERIFY(writer.exec("COMMIT"));
    QCOMPARE(log.CountWorked("CALL", "Q7NEW", "FT8", "20m", "291"), 0);
}

// A read kept between beginRead() and the next one goes on showing the state of the log at its
// start. The steps check in turn what ends it: the next turn of the event loop, a question outside
// beginRead() and endRead(), and a write of this program.
void TestWorkedBefore::keptReadsLastOneTurnOrUntilTheProgramWrites()
{
    TestDataTree tree;
    const QString path = tree.file("log.sqlite");
    ensureLogDatabase(path);
    FixtureDb writer(path);
    writer.exec("PRAGMA busy_timeout=0"); // a write held up by the kept read would fail at once
    {
        // A log not in WAL mode: a writer would wait for an open read, so none is kept.
        WorkedBefore log(path);
        log.setReadsKeptForTurn(true);
        log.beginRead();
        QVERIFY(!log.HasWorked("CALL", "Q6OLD", "FT8", "20m", "291"));
        log.endRead();
        QVERIFY(writer.exec("INSERT INTO adif (CALL, MODE, BAND, DXCC) VALUES ('Q6OLD','FT8','20m','291')"));
    }
    // The connection stays open until the end of the test; the log below is created only after it,
    // so that it finds WAL mode already set.
    LogConnection program(QStringLiteral("kept-reads"), path);
    program.open(); // puts the log in WAL mode, as the program's windows do
    WorkedBefore log(path);
    log.setReadsKeptForTurn(true, 3600 * 1000); // no read gets too old on a loaded machine
    // Puts the question between beginRead() and endRead(), the form in which a read can be kept.
    // Calling HasWorked() directly is the other form and always sees the committed state.
    const auto workedInRead = [&log](const char *call) {
        log.beginRead();
        const bool worked = log.HasWorked("CALL", call, "FT8", "20m", "291");
        log.endRead();
        return worked;
    };
    // The test runs no event loop, so a turn ends only where this delivers the posted events;
    // between two calls everything counts as one turn.
    const auto turn = [] { QCoreApplication::sendPostedEvents(); };
    const auto exec = [&writer](const char *sql) { return writer.exec(sql); };
    QVERIFY(!workedInRead("Q7NEW"));
    // Another program's write: the decodes of the same turn go on with the read they had...
    QVERIFY(exec("INSERT INTO adif (CALL, MODE, BAND, DXCC) VALUES ('Q7NEW','FT8','20m','291')"));
    // The row is committed, but the read from the question before is still in use and started
    // without it.
    QVERIFY(!workedInRead("Q7NEW"));
    // ...and the next turn reads afresh.
    turn();
    // This question also starts the next kept read, which is why the delete that follows is not
    // noticed by the one after it.
    QVERIFY(workedInRead("Q7NEW"));
    QVERIFY(exec("DELETE FROM adif WHERE CALL='Q7NEW'"));
    QVERIFY(workedInRead("Q7NEW"));
    // A question on its own ends the kept read and sees every committed row.
    QVERIFY(!log.HasWorked("CALL", "Q7NEW", "FT8", "20m", "291"));
    // A write of this program ends the kept read at once.
    QVERIFY(!workedInRead("Q7NEW"));
    {
        // The guard marks the write as one of this program. The insert goes through the same
        // outside connection as before, so it is the guard, not the connection, that makes the
        // kept read end.
        const LogWriteTurn write;
        QVERIFY(exec("INSERT INTO adif (CALL, MODE, BAND, DXCC) VALUES ('Q7NEW','FT8','20m','291')"));
    }
    // No turn() stands between the write and this question, so only the guard can have made the
    // row visible.
    QVERIFY(workedInRead("Q7NEW"));
    // Without kept reads every read ends with endRead().
    log.setReadsKeptForTurn(false);
    QVERIFY(exec("DELETE FROM adif WHERE CALL='Q7NEW'"));
    // The delete is seen at once, with no turn() before it; with kept reads the answer would still
    // have been true.
    QVERIFY(!workedInRead("Q7NEW"));
    QVERIFY(exec("INSERT INTO adif (CALL, MODE, BAND, DXCC) VALUES ('Q7NEW','FT8','20m','291')"));
    QVERIFY(workedInRead("Q7NEW"));
}

// One WorkedBefore object goes through all three states of the log, so an error must not leave it
// unable to answer once the file and table exist.
void TestWorkedBefore::emptyMissingAndTablelessLogs()
{
    TestDataTree tree;
    const QString path = tree.file("log.sqlite");
    WorkedBefore log(path);
    // A missing file is an error for the caller, and no empty file is left behind.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, log.CountWorked("CALL", "Q1ABC", "FT8", "20m", "291"));
    // SQLite creates a missing file on opening unless told otherwise, and an empty log left behind
    // would hide that the real one is missing.
    QVERIFY(!QFile::exists(path));
    // A file without the table: an error, then the table appears and counting works.
    {
        FixtureDb db(path);
        // Any table will do here: it makes the file a valid database that lacks only adif.
        db.exec("CREATE TABLE other (x)");
    }
    QVERIFY_THROWS_EXCEPTION(KelvoranError, log.CountConfirmed("DXCC", "291", "FT8", "20m"));
    {
        FixtureDb db(path);
        db.createTable();
    }
    // An empty table is no error: each of the four questions answers 0.
    QCOMPARE(log.CountWorked("CALL", "Q1ABC", "FT8", "20m", "291"), 0);
    QCOMPARE(log.CountConfirmed("DXCC", "291", "FT8", "20m"), 0);
    QCOMPARE(log.CountWorkedSquare("GRIDSQUARE", "JN05", "FT8", "20m"), 0);
    QCOMPARE(log.CountCallConfirmed("Q1ABC", "FT8", "20m", "Y"), 0);
}

QTEST_GUILESS_MAIN(TestWorkedBefore)
#include "TestWorkedBefore.moc"
