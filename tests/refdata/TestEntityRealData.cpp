// Checks on the delivered reference files: they load without a failing pattern, real calls
// resolve to the right entity and region, every current DXCC entity is reachable, and the
// state, department and DXCC lists hold what their readers expect.
#include "refdata/EntityRecord.h"
#include "refdata/EntityTable.h"
#include "refdata/StatesTable.h"
#include "refdata/TextFields.h"
#include "common/TestDataTree.h"

#include <QFile>
#include <QSet>
#include <QTest>

// One TestDataTree holds a copy of the delivered resources for the whole run, and the slots only
// read from it. LookupEntity is called without paths, so the copy has to stand before the first
// lookup. Each slot whose name ends in _data fills the rows for the slot of the same name, where
// QFETCH takes them by column name.
class TestEntityRealData : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void filesLoadCleanly();
    void realWorldCalls_data();
    void realWorldCalls();
    void everyEntityResolves();
    void indexAgreesWithLiteralMethod();
    void decodeNoise_data();
    void decodeNoise();
    void statesAndDepartments();
    void dxccList();

private:
    static QStringList testFile(const char *name);
    TestDataTree *m_tree = nullptr;
};

// Reads a list kept beside the tests in the source tree, not from the copied resources. Lines that
// start with # and blank lines are dropped; the others are kept untrimmed, so tabs at their ends
// stay.
QStringList TestEntityRealData::testFile(const char *name)
{
    QStringList rows;
    for (const QString &line : ReadTextLines(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/refdata/") + QLatin1String(name))) {
        if (!line.startsWith(QLatin1Char('#')) && !line.trimmed().isEmpty())
            rows << line;
    }
    return rows;
}

void TestEntityRealData::initTestCase()
{
    m_tree = new TestDataTree;
    m_tree->copyFromData(QStringLiteral("resources"));
}

void TestEntityRealData::cleanupTestCase() { delete m_tree; }

void TestEntityRealData::filesLoadCleanly()
{
    EntityTable &table = EntityTable::program();
    // The lookup comes first because it makes the table read its files; the failure text and the
    // counts below then describe a loaded table.
    QVERIFY(!table.lookup(QStringLiteral("K1ABC")).isEmpty());
    QCOMPARE(table.loadFailure(), QString());
    // Pattern line n answers with record line n, so a differing count shows a pattern without a
    // record, or lines out of step.
    QCOMPARE(table.patternCount(), table.recordCount());
    QVERIFY(table.patternCount() > 1000);
    const QStringList records = ReadTextLines(m_tree->file("resources/contrees"));
    for (const QString &line : records) {
        const EntityRecord record(line);
        // A short record only throws when a missing field is read, so each line is counted here
        // instead of waiting for a call that reaches it.
        QVERIFY2(record.fieldCount() == EntityRecord::FieldCount, qPrintable(line));
        bool numeric = false;
        // The flag is needed because 0 is a number in use, as for G4ABC/AM below; toInt also
        // returns 0 for text that is no number.
        record.dxcc().toInt(&numeric);
        QVERIFY2(numeric, qPrintable(line));
    }
}

void TestEntityRealData::realWorldCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("dxcc");
    QTest::addColumn<QString>("region");
    const QStringList rows = testFile("refdata-calls.txt");
    QVERIFY(rows.size() >= 100);
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QTest::newRow(qPrintable(f.at(0))) << f.at(0) << f.at(1) << f.at(2);
    }
}

void TestEntityRealData::realWorldCalls()
{
    QFETCH(QString, call);
    QFETCH(QString, dxcc);
    QFETCH(QString, region);
    const EntityRecord record(LookupEntity(call));
    QVERIFY2(!record.isEmpty(), "no entity");
    QCOMPARE(record.dxcc(), dxcc);
    QCOMPARE(record.regionCode(), region);
}

void TestEntityRealData::everyEntityResolves()
{
    // One call per current DXCC entity, chosen by the generator from the entity's own prefixes.
    const QStringList rows = testFile("refdata-samples.tsv");
    QSet<QString> entities;
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char('\t'));
        const EntityRecord record(LookupEntity(f.at(0)));
        QVERIFY2(!record.isEmpty() && record.dxcc() == f.at(1), qPrintable(row));
        // A set, so two samples of one entity count once and cannot make up for an entity that has
        // none. DXCC.csv has a heading line, hence the minus one below.
        entities.insert(f.at(1));
    }
    const QStringList dxcc = ReadTextLines(m_tree->file("resources/DXCC.csv"));
    QCOMPARE(entities.size(), dxcc.size() - 1);
}

void TestEntityRealData::indexAgreesWithLiteralMethod()
{
    // The literal method reads and compiles every pattern at each call: a sample is enough.
    QStringList calls;
    const QStringList rows = testFile("refdata-calls.txt");
    for (int i = 0; i < rows.size(); i += 40)
        calls << rows.at(i).section(QLatin1Char(' '), 0, 0);
    calls << QStringLiteral("VE3ABC/1") << QStringLiteral("UA9ABC/3") << QStringLiteral("<PJ4/K1ABC>")
          << QStringLiteral("DL1ABC/MM") << QStringLiteral("R7AB/M") << QStringLiteral("KG4ABC") << QStringLiteral("73");
    for (const QString &call : std::as_const(calls)) {
        QString failure;
        const QString literal = EntityTable::lookupLiteral(call, m_tree->file("resources/prefixes"),
                                                           m_tree->file("resources/contrees"), &failure);
        // A search cut short by a failure still returns the last match before it, so the failure
        // text is looked at before the answers are compared.
        QVERIFY(failure.isEmpty());
        QVERIFY2(LookupEntity(call) == literal, qPrintable(call));
    }
}

void TestEntityRealData::decodeNoise_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("dxcc");
    QTest::newRow("unknown hashed call") << "<...>" << "";
    QTest::newRow("answer word") << "RR73TU" << "";
    QTest::newRow("lower case") << "dl1abc" << "";
    QTest::newRow("exact call with its own zone") << "R7AB/M" << "54";
    QTest::newRow("hashed exact call") << "<R7AB/M>" << "54";
    QTest::newRow("aeronautical mobile") << "G4ABC/AM" << "0";
    // The place after the first slash decides, not the G4 in front or the /P behind; in the next
    // row the place stands in front and gives 227, France.
    QTest::newRow("place then portable") << "G4ABC/EA8/P" << "29";
    QTest::newRow("portable place then mobile") << "F/G4ABC/M" << "227";
}

void TestEntityRealData::decodeNoise()
{
    QFETCH(QString, call);
    QFETCH(QString, dxcc);
    const QString line = LookupEntity(call);
    // An empty line stands for no entity and is turned into empty text here, since asking an empty
    // record for its number would throw.
    QCOMPARE(line.isEmpty() ? QString() : EntityRecord(line).dxcc(), dxcc);
}

void TestEntityRealData::statesAndDepartments()
{
    const QStringList ny = SplitStateValue(LookupStateName(QStringLiteral("291"), QStringLiteral("ny")));
    QCOMPARE(ny.value(1), QStringLiteral("New York"));
    QCOMPARE(ny.value(2), QStringLiteral("8"));
    QCOMPARE(ny.value(3), QStringLiteral("5"));
    const QStringList hi = SplitStateValue(LookupStateName(QStringLiteral("110"), QStringLiteral("HI")));
    QCOMPARE(hi.value(1), QStringLiteral("Hawaii"));
    QCOMPARE(ReadTextLines(m_tree->file("resources/StatesUS")).size(), 51);
    // Everything after the first equals sign is the value. Whitespace splits it too, so a name
    // such as New York without its quotes would give five parts instead of four.
    for (const QString &line : ReadTextLines(m_tree->file("resources/StatesUS")))
        QVERIFY2(SplitStateValue(line.section(QLatin1Char('='), 1)).size() == 4, qPrintable(line));

    QCOMPARE(LookupStateName(QStringLiteral("214"), QStringLiteral("2a")), QStringLiteral("Corse-du-Sud"));
    QCOMPARE(LookupStateName(QStringLiteral("214"), QStringLiteral("2B")), QStringLiteral("Haute-Corse"));
    QCOMPARE(LookupStateName(QStringLiteral("227"), QStringLiteral("01")), QStringLiteral("Ain"));
    QCOMPARE(LookupStateName(QStringLiteral("227"), QStringLiteral("974")), QStringLiteral("La Réunion"));
    QCOMPARE(ReadTextLines(m_tree->file("resources/dept-FR")).size(), 101);
}

void TestEntityRealData::dxccList()
{
    const QStringList lines = ReadTextLines(m_tree->file("resources/DXCC.csv"));
    QCOMPARE(lines.value(0), QStringLiteral("PREF;DXCC;COUNTRY"));
    QSet<QString> numbers;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(QLatin1Char(';'));
        QVERIFY2(f.size() == 3, qPrintable(lines.at(i)));
        numbers.insert(f.at(1));
    }
    // A number listed twice would shrink the set: the heading is not counted, so every other line
    // must add one new number.
    QCOMPARE(numbers.size(), lines.size() - 1);
    QVERIFY(numbers.contains(QStringLiteral("291")) && numbers.contains(QStringLiteral("227")));
}

QTEST_GUILESS_MAIN(TestEntityRealData)
#include "TestEntityRealData.moc"
