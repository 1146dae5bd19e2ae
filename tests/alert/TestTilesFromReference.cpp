/*
 * Works out whole tiles with the entity table, callsign database and log read from small files,
 * not from a fake reference. For each data row init writes a fresh tree and swaps the process-wide
 * colour texts for distinct ones, the test adds a log with one QSO and compares the cells the row
 * names, and cleanup puts the colours back. The planner sits on top of ProgramReference and
 * LogTileCounts, so a wrong answer from either shows as a wrong caption or colour.
 */
#include "alert/BoardFakes.h"
#include "refdata/EntityTable.h"
#include "alert/LogTileCounts.h"
#include "refdata/ProgramReference.h"
#include "common/TestDataTree.h"
#include "log/LogSchema.h"
#include "log/WorkedBefore.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// Whole tiles worked out from the reference look-ups on a small prefix table and callsign
// database and a fixture log.
class TestTilesFromReference : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tilesFromTheRealLookups_data();
    void tilesFromTheRealLookups();

private:
    void writeCallsigns(const QStringList &inserts);
    void exec(const QString &path, const QStringList &statements);

    std::unique_ptr<TestDataTree> m_tree;
    std::unique_ptr<EntityTable> m_table;
    ColorTexts m_saved;
};

// Runs the statements over a connection with a fixed name. The inner block ends the query and the
// handle before removeDatabase, so the next call can use the name again.
void TestTilesFromReference::exec(const QString &path, const QStringList &statements)
{
    {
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

void TestTilesFromReference::writeCallsigns(const QStringList &inserts)
{
    // Written beside and moved in, as a new delivery replaces the file.
    const QString fresh = m_tree->file(QStringLiteral("sqlite/data.new"));
    QFile::remove(fresh);
    QStringList statements{QStringLiteral("CREATE TABLE data (call TEXT, state TEXT, lotw TEXT, eqsl TEXT)")};
    for (const QString &values : inserts)
        statements << QStringLiteral("INSERT INTO data VALUES (%1)").arg(values);
    exec(fresh, statements);
    // QFile::rename doesn't replace an existing file, so the old one has to go first.
    QFile::remove(m_tree->file(QStringLiteral("sqlite/data.sqlite")));
    QVERIFY(QFile::rename(fresh, m_tree->file(QStringLiteral("sqlite/data.sqlite"))));
}

void TestTilesFromReference::init()
{
    m_tree = std::make_unique<TestDataTree>();
    QDir().mkpath(m_tree->file(QStringLiteral("sqlite")));
    // The two files go line by line: the second pattern, ^K, belongs to the second country line,
    // whose names stand between bars because they contain spaces.
    m_tree->writeFile(QStringLiteral("resources/prefixes"), "^F\n^K\n^TK\n^Q8\n");
    m_tree->writeFile(QStringLiteral("resources/contrees"),
                      "France France 227 - 14 27 EU - -\n"
                      "|Etats Unis| |United States| 291 - 5 8 NA - -\n"
                      "Corse Corsica 214 - 15 28 EU - -\n"
                      "Court Short 999\n");
    m_table = std::make_unique<EntityTable>(m_tree->file(QStringLiteral("resources/prefixes")),
                                            m_tree->file(QStringLiteral("resources/contrees")));
    writeCallsigns({"'K1ABC','CT','Y',''", "'F5ABC','29','','Y'", "'K1NEW','NV','N','N'"});
    // Saved before the swap, since ColorTexts is one object for the whole process and cleanup
    // restores it from here.
    m_saved = ColorTexts::instance();
    ColorTexts::instance() = distinctColors();
}

void TestTilesFromReference::cleanup()
{
    ColorTexts::instance() = m_saved;
    m_table.reset();
    m_tree.reset();
}

void TestTilesFromReference::tilesFromTheRealLookups_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QStringList>("cells"); // described as name:caption:background/text

    // The fixture QSO is K1ABC on 20m, confirmed, with state CT, so the call is worked before, 20
    // is lit and 40 is off. CT is no longer wanted, which leaves REG off, and the Y in the lotw
    // column lights Lotw.
    QTest::newRow("worked US station with LoTW")
        << "CQ" << "K1ABC" << "FN31"
        << QStringList{"call:K1ABC:B4/B4Text", "REG:STATE:Decode/OffText", "Lotw:LoTW:Decode/DecodeText",
                       "Eqsl:eQSL:Decode/OffText", "country:United States:Decode/DecodeText",
                       "20:20:Bande/BandeText", "40:40:Decode/OffText"};
    QTest::newRow("new US state") << "CQ" << "K1NEW" << "DM26"
                                  << QStringList{"call:K1NEW:CQ/CQText", "REG:STATE:State/StateText",
                                                 "Lotw:LoTW:Decode/OffText", "20:20:Decode/OffText"};
    // The message is addressed to Q9ME, the station's call, hence the Connect colours; department
    // 29 isn't in the log and lights REG.
    QTest::newRow("French department, eQSL")
        << "Q9ME" << "F5ABC" << "-12"
        << QStringList{"call:F5ABC:Connect/ConnectText", "REG:DEPT:State/StateText", "Eqsl:eQSL:Decode/DecodeText",
                       "country:France:Decode/DecodeText"};
}

void TestTilesFromReference::tilesFromTheRealLookups()
{
    QFETCH(QString, first);
    QFETCH(QString, call);
    QFETCH(QString, third);
    QFETCH(QStringList, cells);

    const QString logPath = m_tree->file(QStringLiteral("sqlite/log.sqlite"));
    exec(logPath, {logSchemaSql(),
                   "INSERT INTO adif (QSO_DATE,CALL,BAND,MODE,DXCC,STATE,GRIDSQUARE,QSL_RCVD) VALUES "
                   "('20260101','K1ABC','20m','FT8','291','CT','FN31','Y')"});
    ProgramReference reference(m_table.get(), m_tree->file(QStringLiteral("sqlite/data.sqlite")));
    WorkedBefore log(logPath);
    LogTileCounts counts(log);
    TilePlanner planner(reference, counts);
    const TilePlan plan = planner.plan(first, call, "FT8", third, {14074000, "EN", "Q9ME"},
                                       ColorTexts::instance());
    // Only the cells that the row lists are looked at; the text before the first colon is the
    // cell's name.
    for (const QString &expected : cells) {
        const QString name = expected.section(':', 0, 0);
        QCOMPARE(describe(plan.cell(name), ColorTexts::instance()), expected);
    }
}

QTEST_GUILESS_MAIN(TestTilesFromReference)
#include "TestTilesFromReference.moc"
