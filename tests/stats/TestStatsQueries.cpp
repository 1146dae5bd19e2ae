/*
 * Checks the counts behind the statistics and reports: per mode and band, per total key, and as
 * lists of entity and band pairs. A small fixture with hand-counted answers covers the special
 * cases, and a generated log compares every cell with independently written SQL. The fixture at
 * m_path is built once and only read afterwards; tests that change a log make their own tree. The
 * rest covers refused arguments, recovery after a database error, answers after another
 * connection's commit, and the marks in the DXCC list.
 */
#include "common/TestDataTree.h"
#include "settings/KelvoranError.h"
#include "stats/DxccList.h"
#include "stats/StatsFixture.h"
#include "stats/TDMStats.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>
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
    void everyCellAgreesWithPlainSql();
    void emptyLogGivesZeroEverywhere();
    void refusesUnknownColumnsFlagsAndKeys();
    void missingTableIsAnErrorAndLaterCallsRecover();
    void answersFollowCommits();
    void dxccListMarks();

private:
    // Owns the directory that holds m_path, so it has to live as long as any test uses that path.
    std::unique_ptr<TestDataTree> m_tree;
    QString m_path;
};

// Runs once before all tests, unlike init(), so a test that wrote to this log would change the
// answers of those after it.
void TestStatsQueries::initTestCase()
{
    m_tree = std::make_unique<TestDataTree>();
    m_path = m_tree->file("sqlite/log.sqlite");
    writeStatsFixture(m_path);
}

// Flag "N" means every contact, confirmed or not, and "Y" only those confirmed. The "N" count
// therefore includes the "Y" count: 4 and 3 for FT8 on 20m.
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
    // The contact stored as "20M" is counted here and is not part of the 4 for "20m"; the same
    // goes for "ft8" in the next row.
    row("DXCC band compared exactly", "DXCC", "FT8", "20M", "N", 1);
    row("DXCC mode compared exactly", "DXCC", "ft8", "20m", "N", 1);
    row("WAS: US and Hawaii, one code counted once", "WAS", "FT8", "20m", "N", 2);
    row("WAS: R is not confirmed", "WAS", "FT8", "20m", "Y", 1);
    row("WAS other band", "WAS", "JT65", "40m", "Y", 1);
    // Zones leave out empty values while entities count them, which is why this is 3 and the DXCC
    // count for the same cell is 4.
    row("CQ zones skip empty", "CQZ", "FT8", "20m", "N", 3);
    row("CQ zones confirmed", "CQZ", "FT8", "20m", "Y", 2);
    row("ITU zones skip empty", "ITUZ", "FT8", "20m", "N", 3);
    row("ITU zones confirmed", "ITUZ", "FT8", "20m", "Y", 2);
    // A locator is cut to its first four characters: JN18 and JN18EU are one square, and a
    // three-character one is no square at all.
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

// Keys combine a prefix with a mode number: W for all contacts, C for confirmed ones, and Dxcc or
// Loc in front to count entities or squares. A mode's plain name gives the same number as its W
// key.
void TestStatsQueries::totals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");
    const std::pair<const char *, int> rows[] = {
        {"T", 10},      {"W65", 1},     {"JT65", 1},    {"W9", 0},      {"JT9", 0},     {"W8", 8},
        {"FT8", 8},     {"C65", 1},     {"C9", 0},      {"C8", 4},      {"DxccT", 5},   {"DxccW65", 1},
        {"DxccW9", 0},  {"DxccW8", 5},  {"DxccC65", 1}, {"DxccC9", 0},  {"DxccC8", 4},  {"LocW65", 1},
        {"LocW9", 0},   {"LocW8", 4},   {"LocC65", 1},  {"LocC9", 0},   {"LocC8", 2},   {"W4", 0},
        {"FT4", 0},     {"C4", 0},      {"DxccW4", 0},  {"DxccC4", 0},  {"LocW4", 0},   {"LocC4", 0}};
    for (const auto &[key, expected] : rows)
        QTest::newRow(key) << QString(key) << expected;
}

void TestStatsQueries::totals()
{
    QFETCH(QString, key);
    QFETCH(int, expected);
    TDMStats stats(m_path);
    QCOMPARE(stats.TotalQSO(key), expected);
    // Matches the number of rows above, so a key added to the list fails here until it gets an
    // expected value too.
    QCOMPARE(StatsLists::totalKeys().size(), 30);
}

// A generated log of every mode and band the statistics know (FT4 and 60 m among them) and a
// few they do not (MFSK, 5m): every count of every cell and every total is the answer of a
// plain grouped statement over the same rows.
void TestStatsQueries::everyCellAgreesWithPlainSql()
{
    TestDataTree tree;
    const QString path = tree.file("sqlite/log.sqlite");
    ensureLogDatabase(path);
    FixtureDb db(path);
    // "ft4" and "60M" differ from known names only in case, so a comparison that ignores case
    // would count too much.
    const QStringList modes = StatsLists::modes() + QStringList{"MFSK", "ft4"};
    const QStringList bands = StatsLists::bands() + QStringList{"5m", "60M"};
    const QStringList flags{"Y", "N", "R", ""};
    const QStringList dxccs{"291", "110", "227", "339", ""};
    const QStringList states{"MA", "NY", "HI", ""};
    // Includes one square in a short and a long form, a three-character locator and an empty one,
    // to exercise each branch of the square rule.
    const QStringList grids{"JN18", "JN18EU", "FN42", "IO9", "", "PM95AA"};
    quint32 seed = 20260302;
    // A small generator with a fixed seed, so a failure can be repeated. Unsigned arithmetic wraps
    // by definition, and the result uses the upper bits because the low bits of such a generator
    // repeat quickly.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    db.exec("BEGIN");
    for (int i = 0; i < 1500; ++i) {
        const QString dxcc = dxccs[next(dxccs.size())];
        db.insert(qso(QStringLiteral("Q%1X").arg(i % 97), "20260101", "1200", bands[next(bands.size())],
                      modes[next(modes.size())],
                      {{"DXCC", dxcc}, {"STATE", states[next(states.size())]}, {"CQZ", QString::number(next(6))},
                       {"ITUZ", next(5) == 0 ? QString() : QString::number(next(8))},
                       {"GRIDSQUARE", grids[next(grids.size())]}, {"QSL_RCVD", flags[next(flags.size())]}}));
    }
    db.exec("COMMIT");
    // Makes sure the generated log has a confirmed FT4 contact on 60m, so that cell is not just
    // compared as zero.
    QVERIFY(db.count("MODE='FT4' AND BAND='60m' AND QSL_RCVD='Y'") > 0);

    // Plain SQL: per (count, mode, band, flag) in one grouped statement each.
    QMap<QString, int> expected;
    // These fragments end the SELECT list and bring the FROM part along, so one pattern serves
    // both flags; the flag comes back as the fourth column.
    const QString all = QStringLiteral("'N' AS flag FROM adif");
    const QString confirmed = QStringLiteral("'Y' AS flag FROM adif WHERE QSL_RCVD='Y'");
    // COUNT(DISTINCT ...) ignores NULL, so a CASE without ELSE and NULLIF drop what must not
    // count. DXCC has neither, so an empty entity counts as one.
    const std::pair<const char *, const char *> kinds[] = {
        {"DXCC", "COUNT(DISTINCT DXCC)"},
        {"WAS", "COUNT(DISTINCT CASE WHEN DXCC IN ('291','110') AND STATE<>'' THEN STATE END)"},
        {"CQZ", "COUNT(DISTINCT NULLIF(CQZ,''))"},
        {"ITUZ", "COUNT(DISTINCT NULLIF(ITUZ,''))"},
        {"LOC", "COUNT(DISTINCT CASE WHEN length(GRIDSQUARE)>3 THEN substr(GRIDSQUARE,1,4) END)"}};
    for (const auto &[kind, aggregate] : kinds)
        for (const QString &rows : {all, confirmed}) {
            QSqlQuery q(db.db());
            QVERIFY(q.exec(QStringLiteral("SELECT MODE, BAND, %1, %2 GROUP BY MODE, BAND").arg(aggregate, rows)));
            while (q.next())
                expected[QStringList{kind, q.value(0).toString(), q.value(1).toString(), q.value(3).toString()}.join('|')] =
                    q.value(2).toInt();
        }

    TDMStats stats(path);
    int nonZero = 0;
    for (const QString &mode : StatsLists::modes())
        for (const QString &band : StatsLists::bands())
            for (const QString &flag : {QStringLiteral("N"), QStringLiteral("Y")})
                for (const auto &[kind, aggregate] : kinds) {
                    const QString k = QString::fromLatin1(kind);
                    const int answer = k == "DXCC"  ? stats.DXCCCount(band, mode, flag)
                                       : k == "WAS" ? stats.WASCount(mode, band, flag)
                                       : k == "LOC" ? stats.StatsLoc(mode, band, flag)
                                                    : stats.ZoneCount(k, mode, band, flag);
                    const QString cell = QStringList{k, mode, band, flag}.join('|');
                    // A cell without any contact has no group in the SQL result, and value() then
                    // returns 0, which is the right expectation.
                    QVERIFY2(answer == expected.value(cell), qPrintable(cell + ": " + QString::number(answer) + " vs " +
                                                                       QString::number(expected.value(cell))));
                    nonZero += answer > 0;
                }
    // Guards against a comparison that passes because nearly all cells are zero on both sides.
    QVERIFY(nonZero > 200);

    // The totals per mode, FT4 among them.
    for (const QString &mode : StatsLists::modes()) {
        const QString n = StatsLists::modeNumber(mode);
        // Puts the mode into the statement and returns the first column of its single row.
        auto plain = [&](const QString &sql) {
            QSqlQuery q(db.db());
            q.exec(sql.arg(mode));
            q.next();
            return q.value(0).toInt();
        };
        QCOMPARE(stats.TotalQSO("W" + n), plain("SELECT COUNT(*) FROM adif WHERE MODE='%1'"));
        QCOMPARE(stats.TotalQSO(mode), plain("SELECT COUNT(*) FROM adif WHERE MODE='%1'"));
        QCOMPARE(stats.TotalQSO("C" + n), plain("SELECT COUNT(*) FROM adif WHERE MODE='%1' AND QSL_RCVD='Y'"));
        QCOMPARE(stats.TotalQSO("DxccW" + n), plain("SELECT COUNT(DISTINCT DXCC) FROM adif WHERE MODE='%1'"));
        QCOMPARE(stats.TotalQSO("DxccC" + n),
                 plain("SELECT COUNT(DISTINCT DXCC) FROM adif WHERE MODE='%1' AND QSL_RCVD='Y'"));
        QCOMPARE(stats.TotalQSO("LocW" + n), plain("SELECT COUNT(DISTINCT substr(GRIDSQUARE,1,4)) FROM adif "
                                                   "WHERE MODE='%1' AND length(GRIDSQUARE)>3"));
        QCOMPARE(stats.TotalQSO("LocC" + n), plain("SELECT COUNT(DISTINCT substr(GRIDSQUARE,1,4)) FROM adif "
                                                   "WHERE MODE='%1' AND length(GRIDSQUARE)>3 AND QSL_RCVD='Y'"));
        QVERIFY(stats.TotalQSO("W" + n) > 0);

        // The per-mode DXCC lists' pairs: worked (every QSO of the mode) and confirmed.
        auto pairs = [&](const QString &sql) {
            QSet<QString> set;
            QSqlQuery q(db.db());
            q.exec(sql.arg(mode));
            while (q.next())
                set << q.value(0).toString() + '|' + q.value(1).toString();
            return set;
        };
        auto asSet = [](const std::vector<std::pair<QString, QString>> &list) {
            QSet<QString> set;
            for (const auto &[dxcc, band] : list)
                set << dxcc + '|' + band;
            return set;
        };
        const auto workedList = stats.workedEntityBands(mode), confirmedList = stats.confirmedEntityBands(mode);
        const QSet<QString> worked = asSet(workedList), confirmedPairs = asSet(confirmedList);
        // A set would hide a pair listed twice, so its size is compared with that of the list.
        QCOMPARE(size_t(worked.size()), workedList.size()); // each pair once
        QCOMPARE(worked, pairs("SELECT DXCC, BAND FROM adif WHERE MODE='%1'"));
        QCOMPARE(confirmedPairs, pairs("SELECT DXCC, BAND FROM adif WHERE MODE='%1' AND QSL_RCVD='Y'"));
        // Were both sets equal, a confirmed list that ignored the confirmation would pass
        // unnoticed.
        QVERIFY(worked.size() > confirmedPairs.size());
    }
}

// A table without rows is a normal state that gives 0 for every key, in contrast to a missing
// table, which is an error.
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
    // The column is checked against the accepted names exactly: STATE is a real column but no
    // zone, and "cqz" differs in case.
    for (const char *column : {"STATE", "cqz", "CQZ) FROM adif; DROP TABLE adif; --", ""})
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.ZoneCount(column, "FT8", "20m", "N"));
    for (const char *flag : {"y", "R", "", "NY"}) {
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.DXCCCount("20m", "FT8", flag));
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.WASCount("FT8", "20m", flag));
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.StatsLoc("FT8", "20m", flag));
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.ZoneCount("CQZ", "FT8", "20m", flag));
    }
    // Keys are compared whole: a lower-case letter, a prefix without its mode or a trailing blank
    // is refused instead of being counted as 0.
    for (const char *key : {"X", "t", "DxccW", "W8 ", ""})
        QVERIFY_THROWS_EXCEPTION(KelvoranError, stats.TotalQSO(key));
    try {
        stats.TotalQSO("W7");
    } catch (const KelvoranError &e) {
        QVERIFY(e.message().contains("\"W7\""));
    }
    FixtureDb db(m_path);
    // All ten fixture rows are still there after the refused column text that contains a DROP
    // statement.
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
    // The failed query also closes the connection, so the next call opens the file again and sees
    // the table created in the meantime.
    QVERIFY(!stats.isConnected());
    {
        FixtureDb db(path);
        db.createTable();
        db.insert(qso("K1A", "20260101", "1200", "20m", "FT8"));
    }
    QCOMPARE(stats.TotalQSO("T"), 1);

    // Constructing on a file that does not exist raises nothing; the error comes with the first
    // count.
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
        // The insert must succeed while the statistics object stays open, so it may not hold a
        // lock on the log between calls.
        FixtureDb db(path); // a writer while the statistics hold their statements
        db.insert(qso("JA1A", "20260101", "1200", "20m", "FT8", {{"DXCC", "339"}}));
        QCOMPARE(db.count(), 11);
    }
    // Entity 339 is new on 20m, so 4 becomes 5: the count is taken again from the log, not from a
    // remembered answer.
    QCOMPARE(stats.DXCCCount("20m", "FT8", "N"), 5);
    QCOMPARE(stats.TotalQSO("T"), 11);
}

void TestStatsQueries::dxccListMarks()
{
    TDMStats stats(m_path);
    // Mixes both kinds of line ending and ends with a row of 16 fields, which is more than the
    // grid has columns.
    DxccListGrid grid = DxccListGrid::fromText(
        "PREF;DXCC;COUNTRY\r\nK;291;United States\r\nKH6;110;Hawaii\nKH6X;110;Hawaii again\n"
        "G;223;England\nF;227;France\n1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16\n");
    grid.mark(stats.confirmedEntityBands("FT8"));
    // Adds pairs that need care: 60m has no column in the grid, and "DXCC" equals the text in the
    // title row.
    grid.mark({{"291", "40m"}, {"291", "60m"}, {"DXCC", "20m"}});
    // Then the worked pairs: a confirmed cell stays confirmed, a worked-only one gets "o".
    grid.mark(stats.workedEntityBands("FT8"), DxccListGrid::kWorked);
    grid.mark({{"291", "40m"}, {"223", "80m"}}, DxccListGrid::kWorked);
    QCOMPARE(int(grid.rows.size()), 7);
    // Draws a row's band cells as one string, with a dot for anything but the two marks. Position
    // 1 is 80m, 2 is 40m and 4 is 20m, counted from 0.
    auto marks = [&grid](int row) {
        QString bands;
        for (int c = DxccListGrid::kFirstBand; c < DxccListGrid::kColumns; ++c) {
            const QString &cell = grid.rows[size_t(row)][c];
            bands += cell == "X" ? QLatin1Char('X') : cell == "o" ? QLatin1Char('o') : QLatin1Char('.');
        }
        return bands;
    };
    QCOMPARE(grid.rows[0][1], QString("DXCC")); // the title row is never marked
    QCOMPARE(marks(0), QString("..........."));
    QCOMPARE(marks(1), QString("..X.X......")); // 20m FT8 confirmed (and worked unconfirmed), 40m given, 60m nothing
    QCOMPARE(marks(2), QString("....X......"));  // a number on two lines: both marked
    QCOMPARE(marks(3), QString("....X......"));
    QCOMPARE(marks(4), QString(".o........."));  // "ft8", "20M" and 60m mark nothing; 80m worked given
    QCOMPARE(marks(5), QString("....o......"));  // worked, never confirmed
    // The surplus fields are cut off, while those within the grid keep their places: index 13
    // holds "14".
    QCOMPARE(grid.rows[6].size(), DxccListGrid::kColumns);
    QCOMPARE(grid.rows[6][13], QString("14"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, DxccListGrid::read(m_tree->file("resources/none.csv")));
}

// No window is opened here, so the program runs without a GUI application object.
QTEST_GUILESS_MAIN(TestStatsQueries)
#include "TestStatsQueries.moc"
