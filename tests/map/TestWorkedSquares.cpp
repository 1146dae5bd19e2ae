/*
 * Tests the query that turns a log into the list of worked squares for a band and a mode, together
 * with the SQL behind it. One log is filled once and then read by the table-driven cases; its rows
 * are chosen so that case, length and invalid locators each affect a result. Further cases pin the
 * statement text, require that listings are answered from an index alone, and check that no
 * connection stays open after a load, even one that throws.
 */
#include "common/TestDataTree.h"
#include "log/LogFixture.h"
#include "log/LogSchema.h"
#include "map/WorkedSquares.h"
#include "settings/KelvoranError.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>

class TestWorkedSquares : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void selections_data();
    void selections();
    void statementsOfTheSelection();
    void listingsReadOnlyAnIndex_data();
    void listingsReadOnlyAnIndex();
    void emptyMissingAndTablelessLogsLeaveNoConnection();

private:
    // Owns the temporary files, and lives as long as the test object because all the slots after
    // initTestCase() use them.
    std::unique_ptr<TestDataTree> m_tree;
    QString m_path;
};

// The schema is created before the fixture inserts its rows. Ten rows come down to three squares,
// JN18, JO31 and IO91, plus two rows that count as skipped.
void TestWorkedSquares::initTestCase()
{
    m_tree = std::make_unique<TestDataTree>();
    m_path = m_tree->file("sqlite/log.sqlite");
    ensureLogDatabase(m_path);
    FixtureDb db(m_path);
    const auto add = [&](const char *band, const char *mode, const char *grid) {
        db.insert(qso("Q1ABC", "20260101", "1200", band, mode, {{"GRIDSQUARE", grid}}));
    };
    add("20m", "FT8", "JN18EU");
    add("20m", "FT8", "JN18"); // same square as the six-character one
    add("40m", "JT65", "JN18");
    add("20m", "JT65", "JO31");
    add("40m", "FT8", "IO91");
    add("40m", "FT8", "jo31"); // read as JO31
    add("20m", "FT8", "JN1");  // too short: neither drawn nor counted nor skipped
    add("20m", "FT8", "JNA8"); // not a square
    add("40m", "JT9", "XX00"); // not a square
    add("20m", "FT8", "");
}

// "All" as band and an empty mode mean no filter. The two bad rows are JNA8 on 20m and XX00 on
// 40m, so all bands skip 2 and either band alone 1; JN1 and the empty locator appear in no column.
void TestWorkedSquares::selections_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("squares");
    QTest::addColumn<int>("skipped");
    QTest::newRow("all bands, all modes") << "All" << "" << QStringList{"IO91", "JN18", "JO31"} << 2;
    QTest::newRow("all bands, JT65") << "All" << "JT65" << QStringList{"JN18", "JO31"} << 0;
    QTest::newRow("20m, all modes") << "20m" << "" << QStringList{"JN18", "JO31"} << 1;
    QTest::newRow("20m, JT65") << "20m" << "JT65" << QStringList{"JO31"} << 0;
    QTest::newRow("20m, FT8: 6 and 4 characters once") << "20m" << "FT8" << QStringList{"JN18"} << 1;
    QTest::newRow("40m: upper and lower case once") << "40m" << "" << QStringList{"IO91", "JN18", "JO31"} << 1;
    QTest::newRow("40m, JT9: only a bad row") << "40m" << "JT9" << QStringList{} << 1;
    QTest::newRow("band without QSOs") << "6m" << "" << QStringList{} << 0;
    // Modes are compared exactly: ft8 does not find the FT8 rows, although locators are accepted
    // in either case.
    QTest::newRow("mode spelt otherwise") << "All" << "ft8" << QStringList{} << 0;
}

void TestWorkedSquares::selections()
{
    QFETCH(QString, band);
    QFETCH(QString, mode);
    QFETCH(QStringList, squares);
    QFETCH(int, skipped);
    WorkedSquaresQuery query(m_path);
    const WorkedSquares result = query.load({band, mode});
    QStringList got = result.squares;
    // Sorting first makes the test demand the right set of squares without demanding an order.
    got.sort();
    QCOMPARE(got, squares);
    QCOMPARE(result.skippedRows, skipped);
    // The same for every row of the table, since the total covers the whole log whatever the
    // selection.
    QCOMPARE(result.total, 3);
    QVERIFY(!query.isConnected());
}

// Compares the full text, double blank included, so any rewording fails here. The placeholders
// :band and :mod are the names to which values must be bound; "All" and an empty mode drop their
// conditions altogether.
void TestWorkedSquares::statementsOfTheSelection()
{
    QCOMPARE(WorkedSquaresSql::listStatement({"20m", "JT65"}),
             QStringLiteral("SELECT DISTINCT(SUBSTR(GRIDSQUARE,1,4)) AS grid FROM adif WHERE length(GRIDSQUARE) > 3 "
                            "AND BAND =:band  AND MODE =:mod ORDER BY GRIDSQUARE"));
    QCOMPARE(WorkedSquaresSql::countStatement({"All", ""}),
             QStringLiteral("SELECT COUNT(DISTINCT(SUBSTR(GRIDSQUARE,1,4))) AS number FROM adif WHERE "
                            "length(GRIDSQUARE) > 3 ORDER BY GRIDSQUARE"));
}

void TestWorkedSquares::listingsReadOnlyAnIndex_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("mode");
    QTest::newRow("all") << "All" << "";
    QTest::newRow("mode") << "All" << "FT8";
    QTest::newRow("band") << "20m" << "";
    QTest::newRow("band and mode") << "20m" << "JT65";
}

// A redraw on a large log stays quick only while no listing reads the table's rows.
void TestWorkedSquares::listingsReadOnlyAnIndex()
{
    QFETCH(QString, band);
    QFETCH(QString, mode);
    LogConnection connection(QStringLiteral("plan"), m_path); // a writing connection adds the indexes
    connection.open();
    QString statement = WorkedSquaresSql::listStatement({band, mode});
    // The plan is run without bound values, so literals take the placeholders' place. They are the
    // same in each row of the table, which only decides which conditions are present.
    statement.replace(QStringLiteral(":band"), QStringLiteral("'20m'")).replace(QStringLiteral(":mod"), QStringLiteral("'FT8'"));
    QSqlQuery q(connection.database());
    QVERIFY(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + statement));
    QStringList plan;
    while (q.next())
        plan << q.value(3).toString();
    QVERIFY2(plan.join(' ').contains(QLatin1String("COVERING INDEX")), qPrintable(plan.join(" | ")));
}

void TestWorkedSquares::emptyMissingAndTablelessLogsLeaveNoConnection()
{
    const QString empty = m_tree->file("sqlite/empty.sqlite");
    ensureLogDatabase(empty);
    WorkedSquaresQuery onEmpty(empty);
    // A log with its table but no rows is a normal case: zero squares and no exception.
    const WorkedSquares none = onEmpty.load({"20m", "FT8"});
    QCOMPARE(none.total, 0);
    QVERIFY(none.squares.isEmpty());
    QVERIFY(!onEmpty.isConnected());

    const QString tableless = m_tree->file("sqlite/tableless.sqlite");
    FixtureDb(tableless).exec(QStringLiteral("CREATE TABLE other (x TEXT)"));
    for (const QString &path : {m_tree->file("sqlite/missing.sqlite"), tableless}) {
        WorkedSquaresQuery query(path);
        // The query object is created outside the macro so that it can still be asked about its
        // connection after the exception.
        QVERIFY_THROWS_EXCEPTION(KelvoranError, query.load({}));
        QVERIFY(!query.isConnected());
    }
    // SQLite normally creates a file that it is asked to open, so this makes sure that reading a
    // missing log does not leave an empty one behind.
    QVERIFY(!QFile::exists(m_tree->file("sqlite/missing.sqlite")));
}

QTEST_GUILESS_MAIN(TestWorkedSquares)
#include "TestWorkedSquares.moc"
