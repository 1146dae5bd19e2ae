#include "common/TestDataTree.h"
#include "settings/KelvoranError.h"
#include "stats/DxccList.h"
#include "stats/StatsFixture.h"
#include "stats/TDMStats.h"

#include <QTest>
#include <memory>

class TestStatsQueries : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void counts_data();
    void counts();
    void totals_data();
    void totals();
    void emptyLogGivesZeroEverywhere();
    void refusesUnknownColumnsFlagsAndKeys();
    void missingTableIsAnErrorAndLaterCallsRecover();
    void answersFollowCommits();
    void dxccListMarks();

private:
    std::unique_ptr<TestDataTree> m_tree;
    QString m_path;
};

void TestStatsQueries::initTestCase()
{
    m_tree = std::make_unique<TestDataTree>();
    m_path = m_tree->file("sqlite/log.sqlite");
    writeStatsFixture(m_path);
}

void TestStatsQueries::counts_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("expected");
    auto row = [](const char *name, const char *op, const char *mode, const char *band, const char *flag,
                  int expected) { QTest::newRow(name) << QString(op) << QString(mode) << QString(band) << QString(flag) << expected; };
    row("DXCC worked counts an empty entity", "DXCC", "FT8", "20m", "N", 4);
    row("DXCC confirmed: Y only, empty entity too", "DXCC", "FT8", "20m", "Y", 3);
    row("DXCC other mode", "DXCC", "JT65", "40m", "N", 1);
    row("DXCC empty cell", "DXCC", "JT9", "20m", "N", 0);
    row("DXCC band outside the list still answered", "DXCC", "FT8", "60m", "Y", 1);
    row("DXCC band compared exactly", "DXCC", "FT8", "20M", "N", 1);
    row("DXCC mode compared exactly", "DXCC", "ft8", "20m", "N", 1);
    row("WAS: US and Hawaii, one code counted once", "WAS", "FT8", "20m", "N", 2);
    row("WAS: R is not confirmed", "WAS", "FT8", "20m", "Y", 1);
    row("WAS other band", "WAS", "JT65", "40m", "Y", 1);
    row("CQ zones skip empty", "CQZ", "FT8", "20m", "N", 3);
    row("CQ zones confirmed", "CQZ", "FT8", "20m", "Y", 2);
    row("ITU zones skip empty", "ITUZ", "FT8", "20m", "N", 3);
    row("ITU zones confirmed", "ITUZ", "FT8", "20m", "Y", 2);
    row("squares: 4 and 6 characters one square, 3 ignored", "LOC", "FT8", "20m", "N", 2);
    row("squares confirmed", "LOC", "FT8", "20m", "Y", 1);
    row("squares other mode", "LOC", "JT65", "40m", "N", 1);
    row("squares empty cell", "LOC", "JT65", "20m", "N", 0);
}

void TestStatsQueries::counts()
{
    QFETCH(QString, operation);
    QFETCH(QString, mode);
    QFETCH(QString, band);
    QFETCH(QString, flag);
    QFETCH(int, expected);
    TDMStats stats(m_path);
    for (int pass = 0; pass < 2; ++pass) { // again on the kept statement
        int result = -1;
        if (operation == "DXCC")
            result = stats.DXCCCount(band, mode, flag);
        else if (operation == "WAS")
            result = stats.WASCount(mode, band, flag);
        else if (operation == "LOC")
            result = stats.StatsLoc(mode, band, flag);
        else
            result = stats.ZoneCount(operation, mode, band, flag);
        QCOMPARE(result, expected);
    }
}

void TestStatsQueries::totals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");
    const std::pair<const char *, int> rows[] = {
        {"T", 10},      {"W65", 1},     {"JT65", 1},    {"W9", 0},      {"JT9", 0},     {"W8", 8},
        {"FT8", 8},     {"C65", 1},     {"C9", 0},      {"C8", 4},      {"DxccT", 5},   {"DxccW65", 1},
        {"DxccW9", 0},  {"DxccW8", 5},  {"DxccC65", 1}, {"DxccC9", 0},  {"DxccC8", 4},  {"LocW65", 1},
        {"LocW9", 0},   {"LocW8", 4},   {"LocC65", 1},  {"LocC9", 0},   {"LocC8", 2}};
    for (const auto &[key, expected] : rows)
        QTest::newRow(key) << QString(key) << expected;
}

void TestStatsQueries::totals()
{
    QFETCH(QString, key);
    QFETCH(int, expected);
    TDMStats stats(m_path);
    QCOMPARE(stats.TotalQSO(key), expected);
    QCOMPARE(StatsLists::totalKeys().size(), 23);
}

void TestStatsQueries::emptyLogGivesZeroEverywhere()
{
    TestDataTree tree;
    const QString path = tree.file("sqlite/log.sqlite");
    ensureLogDatabase(path);
    TDMStats stats(path);
    for (const QString &key : StatsLists::totalKeys())
        QCOMPARE(stats.TotalQSO(key), 0);
    for (const QString &flag : {QStringLiteral("N"), QStringLiteral("Y")}) {
        QCOMPARE(stats.DXCCCount("20m", "FT8", flag), 0);
        QCOMPARE(stats.WASCount("FT8", "20m", flag), 0);
        QCOMPARE(stats.ZoneCount("CQZ", "FT8", "20m", flag), 0);
        QCOMPARE(stats.StatsLoc("FT8", "20m", flag), 0);
    }
    QVERIFY(stats.confirmedEntityBands("FT8").empty());
}

void TestStatsQueries::refusesUnknownColumnsFlagsAndKeys()
{
    TDMStats stats(m_path);
    for (const char *column : {"STATE", "cqz", "CQZ) FROM adif; DROP TABLE adif; --", ""})
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.ZoneCount(column, "FT8", "20m", "N"));
    for (const char *flag : {"y", "R", "", "NY"}) {
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.DXCCCount("20m", "FT8", flag));
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.WASCount("FT8", "20m", flag));
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.StatsLoc("FT8", "20m", flag));
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.ZoneCount("CQZ", "FT8", "20m", flag));
    }
    for (const char *key : {"X", "t", "DxccW", "W8 ", ""})
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.TotalQSO(key));
    try {
        stats.TotalQSO("W7");
    } catch (const KelvoranError &e) {
        QVERIFY(e.message().contains("\"W7\""));
    }
    FixtureDb db(m_path);
    QCOMPARE(db.count(), 10);
    // A quote in a bound value is plain text.
    QCOMPARE(stats.DXCCCount("20m' OR '1'='1", "FT8", "N"), 0);
}

void TestStatsQueries::missingTableIsAnErrorAndLaterCallsRecover()
{
    TestDataTree tree;
    const QString path = tree.file("tableless.sqlite");
    {
        FixtureDb db(path); // a file without the table
        db.exec("CREATE TABLE other (x)");
    }
    TDMStats stats(path);
    try {
        stats.TotalQSO("T");
        QFAIL("no error");
    } catch (const KelvoranError &e) {
        QVERIFY2(e.message().contains("adif"), qPrintable(e.message()));
    }
    QVERIFY(!stats.isConnected());
    {
        FixtureDb db(path);
        db.createTable();
        db.insert(qso("K1A", "20260101", "1200", "20m", "FT8"));
    }
    QCOMPARE(stats.TotalQSO("T"), 1);

    TDMStats missing(tree.file("sqlite/none.sqlite"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, missing.DXCCCount("20m", "FT8", "N"));
}

void TestStatsQueries::answersFollowCommits()
{
    TestDataTree tree;
    const QString path = tree.file("sqlite/log.sqlite");
    writeStatsFixture(path);
    TDMStats stats(path);
    QCOMPARE(stats.DXCCCount("20m", "FT8", "N"), 4);
    {
        FixtureDb db(path); // a writer while the statistics hold their statements
        db.insert(qso("JA1A", "20260101", "1200", "20m", "FT8", {{"DXCC", "339"}}));
        QCOMPARE(db.count(), 11);
    }
    QCOMPARE(stats.DXCCCount("20m", "FT8", "N"), 5);
    QCOMPARE(stats.TotalQSO("T"), 11);
}

void TestStatsQueries::dxccListMarks()
{
    TDMStats stats(m_path);
    DxccListGrid grid = DxccListGrid::fromText(
        "PREF;DXCC;COUNTRY\r\nK;291;United States\r\nKH6;110;Hawaii\nKH6X;110;Hawaii again\n"
        "G;223;England\nF;227;France\n1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16\n");
    const auto pairs = stats.confirmedEntityBands("FT8");
    grid.mark(pairs);
    grid.mark({{"291", "40m"}, {"291", "60m"}, {"DXCC", "20m"}});
    QCOMPARE(int(grid.rows.size()), 7);
    auto marks = [&grid](int row) {
        QString bands;
        for (int c = DxccListGrid::kFirstBand; c < DxccListGrid::kColumns; ++c)
            bands += grid.rows[size_t(row)][c] == "X" ? QLatin1Char('X') : QLatin1Char('.');
        return bands;
    };
    QCOMPARE(grid.rows[0][1], QString("DXCC")); // the title row is never marked
    QCOMPARE(marks(0), QString("..........."));
    QCOMPARE(marks(1), QString("..X.X......")); // 20m FT8 confirmed, 40m given, 60m nothing
    QCOMPARE(marks(2), QString("....X......"));  // a number on two lines: both marked
    QCOMPARE(marks(3), QString("....X......"));
    QCOMPARE(marks(4), QString("..........."));  // "ft8" and 60m confirmed, "20M" unconfirmed
    QCOMPARE(marks(5), QString("..........."));  // not confirmed
    QCOMPARE(grid.rows[6].size(), DxccListGrid::kColumns);
    QCOMPARE(grid.rows[6][13], QString("14"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, DxccListGrid::read(m_tree->file("resources/none.csv")));
}

QTEST_GUILESS_MAIN(TestStatsQueries)
#include "TestStatsQueries.moc"
