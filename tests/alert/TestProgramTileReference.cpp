/*
 * Runs ProgramTileReference on real files in a temporary tree instead of fakes. init() writes the
 * prefix and entity texts and the callsign database before each test or data row, and cleanup()
 * drops them after it. The tests read entities and callsign rows, then replace or remove the
 * database under a living reference, and last pass the reference and a one-contact log through
 * TilePlanner. ColorTexts::instance() is shared by the whole process, so it is saved and put back
 * around each test.
 */
#include "alert/BoardFakes.h"
#include "refdata/EntityTable.h"
#include "alert/LogTileCounts.h"
#include "alert/ProgramTileReference.h"
#include "common/TestDataTree.h"
#include "log/LogSchema.h"
#include "log/WorkedBefore.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// The board's look-ups on a small prefix table and callsign database, and whole tiles worked
// out from them and a fixture log.
class TestProgramTileReference : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lookups();
    void databaseKeptOpenAndReopenedOnChange();
    void missingDatabaseFailsAndIsNotCreated();
    void tilesFromTheRealLookups_data();
    void tilesFromTheRealLookups();

private:
    void writeCallsigns(const QStringList &inserts);
    void exec(const QString &path, const QStringList &statements);

    std::unique_ptr<TestDataTree> m_tree;
    std::unique_ptr<EntityTable> m_table;
    ColorTexts m_saved;
};

void TestProgramTileReference::exec(const QString &path, const QStringList &statements)
{
    {
        // The name "fixture" is used again by each call, so the connection has to be removed at
        // the end. The inner block ends the lives of db and q first, because Qt expects no handle
        // on a connection when removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

void TestProgramTileReference::writeCallsigns(const QStringList &inserts)
{
    // Written beside and moved in, as a new delivery replaces the file.
    const QString fresh = m_tree->file(QStringLiteral("sqlite/data.new"));
    QFile::remove(fresh);
    QStringList statements{QStringLiteral("CREATE TABLE data (call TEXT, state TEXT, lotw TEXT, eqsl TEXT)")};
    for (const QString &values : inserts)
        statements << QStringLiteral("INSERT INTO data VALUES (%1)").arg(values);
    exec(fresh, statements);
    // QFile::rename() does not overwrite an existing file, so the old database has to go first.
    QFile::remove(m_tree->file(QStringLiteral("sqlite/data.sqlite")));
    QVERIFY(QFile::rename(fresh, m_tree->file(QStringLiteral("sqlite/data.sqlite"))));
}

void TestProgramTileReference::init()
{
    m_tree = std::make_unique<TestDataTree>();
    QDir().mkpath(m_tree->file(QStringLiteral("sqlite")));
    // The two files are paired by line: the second pattern, ^K, belongs to the second record, 291.
    // Bars hold a name with a space together as one field. The last record stops after three
    // fields on purpose, to give lookups() a short one.
    m_tree->writeFile(QStringLiteral("resources/prefixes"), "^F\n^K\n^TK\n^Q8\n");
    m_tree->writeFile(QStringLiteral("resources/contrees"),
                      "France France 227 - 14 27 EU - -\n"
                      "|Etats Unis| |United States| 291 - 5 8 NA - -\n"
                      "Corse Corsica 214 - 15 28 EU - -\n"
                      "Court Short 999\n");
    m_table = std::make_unique<EntityTable>(m_tree->file(QStringLiteral("resources/prefixes")),
                                            m_tree->file(QStringLiteral("resources/contrees")));
    writeCallsigns({"'K1ABC','CT','Y',''", "'F5ABC','29','','Y'", "'K1NEW','NV','N','N'"});
    m_saved = ColorTexts::instance();
    ColorTexts::instance() = distinctColors();
}

void TestProgramTileReference::cleanup()
{
    // Put back here and not at the end of a test, because a failed check returns from the test
    // early while cleanup() still runs.
    ColorTexts::instance() = m_saved;
    m_table.reset();
    m_tree.reset();
}

void TestProgramTileReference::lookups()
{
    ProgramTileReference reference(m_table.get(), m_tree->file(QStringLiteral("sqlite/data.sqlite")));
    QCOMPARE(reference.entityFields(QStringLiteral("K1ABC")),
             (QStringList{"Etats Unis", "United States", "291", "-", "5", "8", "NA", "-", "-"}));
    // Index 2 is the DXCC number. TK5XY begins with TK, so it takes the third record, 214,
    // although it also holds the K of the second pattern.
    QCOMPARE(reference.entityFields(QStringLiteral("TK5XY")).value(2), QStringLiteral("214"));
    // A call without a matching prefix gives an empty list, while a short record comes back as it
    // stands, with its three fields. Neither is an error at this level.
    QCOMPARE(reference.entityFields(QStringLiteral("Z9ZZ")), QStringList());
    QCOMPARE(reference.entityFields(QStringLiteral("Q8AB")).size(), 3);

    const auto k = reference.callsignRow(QStringLiteral("K1ABC"));
    QCOMPARE((QStringList{k.state, k.lotw, k.eqsl}), (QStringList{"CT", "Y", ""}));
    const auto f = reference.callsignRow(QStringLiteral("F5ABC"));
    QCOMPARE((QStringList{f.state, f.lotw, f.eqsl}), (QStringList{"29", "", "Y"}));
    const auto none = reference.callsignRow(QStringLiteral("k1abc")); // exact match only
    QVERIFY(none.state.isEmpty() && none.lotw.isEmpty() && none.eqsl.isEmpty());
    // The call is bound, never pasted into the statement.
    QVERIFY(reference.callsignRow(QStringLiteral("X' OR '1'='1")).state.isEmpty());
}

void TestProgramTileReference::databaseKeptOpenAndReopenedOnChange()
{
    ProgramTileReference reference(m_table.get(), m_tree->file(QStringLiteral("sqlite/data.sqlite")));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("CT"));
    // Five look-ups share one opening, so the database is not opened anew for each decode.
    QCOMPARE(reference.databaseOpens(), 1);

    writeCallsigns({"'K1ABC','MA','Y','Y'"});
    QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("MA"));
    // F5ABC was in the first file only, so an empty answer shows that no row of the old database
    // is still served.
    QVERIFY(reference.callsignRow(QStringLiteral("F5ABC")).state.isEmpty());
    QCOMPARE(reference.databaseOpens(), 2);
}

void TestProgramTileReference::missingDatabaseFailsAndIsNotCreated()
{
    const QString path = m_tree->file(QStringLiteral("sqlite/data.sqlite"));
    ProgramTileReference reference(m_table.get(), path);
    // This look-up opens the database first, so the removal below hits a reference that already
    // holds it open.
    QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("CT"));
    QVERIFY(QFile::remove(path));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, reference.callsignRow(QStringLiteral("K1ABC")));
    // SQLite by default creates a missing file when it opens it, and an empty database would then
    // hide the loss.
    QVERIFY(!QFile::exists(path));
    // Not a database at all.
    m_tree->writeFile(QStringLiteral("sqlite/data.sqlite"), "not a database");
    QVERIFY_THROWS_EXCEPTION(KelvoranError, reference.callsignRow(QStringLiteral("K1ABC")));
    // Back again: the next decode works.
    writeCallsigns({"'K1ABC','CT','Y',''"});
    QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("CT"));
}

void TestProgramTileReference::tilesFromTheRealLookups_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QStringList>("cells"); // described as name:caption:background/text

    // The log made by the test holds this very call on 20 m, so call and state count as worked and
    // only the 20 cell is lit. LoTW is "Y" and eQSL empty in the callsign row, hence DecodeText
    // against OffText.
    QTest::newRow("worked US station with LoTW")
        << "CQ" << "K1ABC" << "FN31"
        << QStringList{"call:K1ABC:B4/B4Text", "REG:STATE:Decode/OffText", "Lotw:Lotw:Decode/DecodeText",
                       "Eqsl:Eqsl:Decode/OffText", "country:United States:Decode/DecodeText",
                       "20:20:Bande/BandeText", "40:40:Decode/OffText"};
    // The United States are in the log but NV is not, so the state alone is needed. An "N" for
    // LoTW shows as off, just like an empty field.
    QTest::newRow("new US state") << "CQ" << "K1NEW" << "DM26"
                                  << QStringList{"call:K1NEW:CQ/CQText", "REG:STATE:State/StateText",
                                                 "Lotw:Lotw:Decode/OffText", "20:20:Decode/OffText"};
    // The first word is the operator's own call, which gives Connect. Department 29 comes from the
    // callsign row, since the third word is a report.
    QTest::newRow("French department, eQSL")
        << "Q9ME" << "F5ABC" << "-12"
        << QStringList{"call:F5ABC:Connect/ConnectText", "REG:DEPT:State/StateText", "Eqsl:Eqsl:Decode/DecodeText",
                       "country:France:Decode/DecodeText"};
}

void TestProgramTileReference::tilesFromTheRealLookups()
{
    QFETCH(QString, first);
    QFETCH(QString, call);
    QFETCH(QString, third);
    QFETCH(QStringList, cells);

    const QString logPath = m_tree->file(QStringLiteral("sqlite/log.sqlite"));
    exec(logPath, {logSchemaSql(),
                   "INSERT INTO adif (QSO_DATE,CALL,BAND,MODE,DXCC,STATE,GRIDSQUARE,QSL_RCVD) VALUES "
                   "('20260101','K1ABC','20m','FT8','291','CT','FN31','Y')"});
    ProgramTileReference reference(m_table.get(), m_tree->file(QStringLiteral("sqlite/data.sqlite")));
    WorkedBefore log(logPath);
    LogTileCounts counts(log);
    TilePlanner planner(reference, counts);
    // This form of plan() also takes the tile's left edge, 248, and the frequency as megahertz
    // text. The edge comes back as the x of the 124 by 102 geometry.
    const TilePlan plan = planner.plan(first, call, "FT8", third, 248, {"14.074", "EN", "Q9ME"},
                                       ColorTexts::instance());
    QCOMPARE(plan.geometry, QRect(248, 0, 124, 102));
    for (const QString &expected : cells) {
        const QString name = expected.section(':', 0, 0);
        QCOMPARE(describe(plan.cell(name), ColorTexts::instance()), expected);
    }
}

QTEST_GUILESS_MAIN(TestProgramTileReference)
#include "TestProgramTileReference.moc"
