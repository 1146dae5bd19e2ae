/*
 * Checks the log's SQLite file from its creation to its use by two writers: the declared table,
 * the indexes and journal mode set at opening, the refusal to create a file by opening it, the
 * cutting of values to a column's length, the startup check and the wait for a lock. Each test
 * that needs a file makes its own in a temporary tree. A FixtureDb prepares or inspects the file
 * apart from the LogConnection under test, so results are read from the database itself.
 */
#include "common/TestDataTree.h"
#include "log/LogDatabase.h"
#include "log/LogFixture.h"
#include "log/LogSchema.h"
#include "settings/KelvoranError.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

class TestLogDatabase : public QObject {
    Q_OBJECT
private slots:
    void missingFileIsCreatedWithTheDeclaredTable();
    void openingAddsIndexesAndWal();
    void connectionNeverCreatesAMissingFile();
    void cutToDeclaredLength_data();
    void cutToDeclaredLength();
    void startupFailureOnlyForTheEngine();
    void writeWaitsForAnotherWriter();
};

void TestLogDatabase::missingFileIsCreatedWithTheDeclaredTable()
{
    TestDataTree tree;
    const QString path = tree.file("sqlite/log.sqlite"); // the sqlite folder does not exist yet
    ensureLogDatabase(path);
    QVERIFY(QFile::exists(path));
    FixtureDb db(path);
    QSqlQuery q(db.db());
    // table_info gives a row for each column in declared order, with the name in field 1 and the
    // type in field 2.
    QVERIFY(q.exec("PRAGMA table_info(adif)"));
    QStringList found;
    while (q.next())
        found << q.value(1).toString() + " " + q.value(2).toString();
    const QStringList expected = {
        "id INTEGER",         "QSO_DATE VARCHAR(8)", "TIME_ON VARCHAR(4)",   "TIME_OFF VARCHAR(4)",
        "CALL VARCHAR(15)",   "BAND VARCHAR(5)",     "FREQ VARCHAR(10)",     "RST_SENT VARCHAR(4)",
        "RST_RCVD VARCHAR(4)", "MODE VARCHAR(10)",   "GRIDSQUARE VARCHAR(6)", "CQZ VARCHAR(2)",
        "ITUZ VARCHAR(2)",    "DXCC VARCHAR(4)",     "COUNTRY VARCHAR(40)",  "STATE VARCHAR(5)",
        "CONT VARCHAR(3)",    "QSL_SENT VARCHAR(1)", "QSL_RCVD VARCHAR(1)",  "export VARCHAR(255)"};
    QCOMPARE(found, expected);
    // Compared before the loop, so the index below cannot run past the end of the program's own
    // list.
    QCOMPARE(LogColumns::all().size(), expected.size());
    // The added space ends the name, so a column name that is only the start of the declared one
    // does not pass.
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY(expected[i].startsWith(LogColumns::all()[i] + " "));

    // An existing log is left alone.
    db.insert(qso("Q1ABC", "20260101", "1200", "20m", "FT8"));
    ensureLogDatabase(path);
    // The file was opened for creation a second time with a row in it; a table made anew would
    // count 0.
    QCOMPARE(db.count(), 1);
}

void TestLogDatabase::openingAddsIndexesAndWal()
{
    TestDataTree tree;
    const QString path = tree.file("log.sqlite");
    {
        // Lays a log as an earlier program left it, and lets go of it at the end of the block,
        // before the connection opens the file.
        FixtureDb fixture(path);
        fixture.createTable();
        fixture.insert(qso("Q1ABC", "20260101", "1200", "20m", "FT8"));
        // Indexes of earlier versions, covered by wider ones: dropped at the opening.
        QVERIFY(fixture.exec("CREATE INDEX adif_mode_band ON adif (MODE, BAND)"));
        QVERIFY(fixture.exec("CREATE INDEX adif_gridsquare ON adif (GRIDSQUARE)"));
        QVERIFY(fixture.exec("CREATE INDEX adif_square_mode_band ON adif (SUBSTR(GRIDSQUARE,1,4), MODE, BAND)"));
    }
    LogConnection connection("test", path);
    // The opening itself changes the indexes: the three old ones must go and the whole set of
    // eight must be there afterwards.
    connection.open();
    QSqlQuery q(connection.database());
    QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type='index' ORDER BY name"));
    QStringList indexes;
    while (q.next())
        indexes << q.value(0).toString();
    QCOMPARE(indexes, (QStringList{"adif_call_mode_band_dxcc", "adif_date_time", "adif_dxcc_mode_band_qsl",
                                   "adif_gridsquare_mode_band", "adif_mode_gridsquare_band", "adif_square_mode_band_grid",
                                   "adif_state_mode_band_dxcc", "adif_stats_mode_band_dxcc"}));
    QVERIFY(q.exec("PRAGMA journal_mode"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("wal"));

    // Every count of a decode is answered from its own index, not from another count's.
    const std::pair<const char *, const char *> plans[] = {
        {"SELECT COUNT(CALL) FROM adif WHERE CALL=:donnee AND MODE=:mode AND BAND=:Bande AND DXCC=:dxcc",
         "adif_call_mode_band_dxcc"},
        {"SELECT COUNT(STATE) FROM adif WHERE STATE=:donnee AND MODE=:mode AND BAND=:Bande AND DXCC=:dxcc",
         "adif_state_mode_band_dxcc"},
        {"SELECT COUNT(DXCC) FROM adif WHERE DXCC=:donnee AND MODE=:mode AND BAND=:Bande AND QSL_RCVD=:qslr",
         "adif_dxcc_mode_band_qsl"},
        {"SELECT COUNT(CALL) FROM adif WHERE CALL=:donnee AND MODE=:mode AND BAND=:Bande AND QSL_RCVD=:qslr",
         "adif_call_mode_band_dxcc"},
        {"SELECT COUNT(SUBSTR(GRIDSQUARE,1,4)) FROM adif WHERE SUBSTR(GRIDSQUARE,1,4)=:donnee AND MODE=:mode "
         "AND BAND=:Bande",
         "adif_square_mode_band_grid"},
        // What the dropped indexes served is found in the wider ones.
        {"SELECT * FROM adif WHERE MODE=:donnee ORDER BY QSO_DATE DESC ,TIME_ON DESC", "adif_stats_mode_band_dxcc"},
        {"SELECT DISTINCT(SUBSTR(GRIDSQUARE,1,4)) AS grid FROM adif WHERE length(GRIDSQUARE) > 3 ORDER BY GRIDSQUARE",
         "adif_gridsquare_mode_band"},
    };
    // The placeholders are replaced by 'x' because nothing is bound here: CALL=:donnee becomes
    // CALL='x'. SQLite plans the statement without running it.
    for (const auto &[statement, index] : plans) {
        QString literal = QString(statement);
        literal.replace(QRegularExpression(":\\w+"), "'x'");
        QVERIFY2(q.exec("EXPLAIN QUERY PLAN " + literal), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        // Field 3 is the readable text of the first plan step. The space after the name keeps
        // adif_gridsquare_mode from matching adif_gridsquare_mode_band; the one added to the text
        // lets a name at its very end match too.
        QVERIFY2((q.value(3).toString() + " ").contains(QString(index) + " "), qPrintable(q.value(3).toString()));
    }
}

void TestLogDatabase::connectionNeverCreatesAMissingFile()
{
    TestDataTree tree;
    const QString path = tree.file("log.sqlite");
    LogConnection connection("test", path);
    // The constructor only takes the path; it is the opening that fails. SQLite by default creates
    // a missing file, which would leave an empty log behind.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, connection.open());
    QVERIFY(!QFile::exists(path));
}

// Lengths count UTF-8 bytes, and a character that does not fit whole is dropped. In Réunion the é
// takes bytes 2 and 3, so a limit of 2 leaves R and a limit of 3 leaves Ré. Three é take 6 bytes,
// so a limit of 5 keeps two of them, 4 bytes.
void TestLogDatabase::cutToDeclaredLength_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("eight-character locator") << "JN05AB12" << 6 << "JN05AB";
    QTest::newRow("exact length") << "JN05AB" << 6 << "JN05AB";
    QTest::newRow("empty") << "" << 6 << "";
    QTest::newRow("two-byte letter across the limit") << "Réunion" << 2 << "R";
    QTest::newRow("two-byte letter at the limit") << "Réunion" << 3 << "Ré";
    QTest::newRow("three-byte sign") << QString::fromUtf8("ab€cd") << 4 << "ab";
    QTest::newRow("four-byte sign") << QString::fromUtf8("a\U0001F4E1b") << 4 << "a";
    QTest::newRow("only multi-byte") << QString::fromUtf8("ééé") << 5 << QString::fromUtf8("éé");
}

void TestLogDatabase::cutToDeclaredLength()
{
    QFETCH(QString, value);
    QFETCH(int, bytes);
    QFETCH(QString, expected);
    // The leading colons are needed: inside the class the plain name means this test method, which
    // hides the free function.
    const QString cut = ::cutToDeclaredLength(value, bytes);
    QCOMPARE(cut, expected);
    QVERIFY(cut.toUtf8().size() <= bytes);
}

void TestLogDatabase::startupFailureOnlyForTheEngine()
{
    TestDataTree tree;
    // A file without the table and a file that is not a database let the program run on.
    tree.writeFile("empty.sqlite", {});
    QString error;
    QVERIFY(!logStartupFailure(tree.file("empty.sqlite"), &error));
    // 4096 bytes without SQLite's header are refused as a database. The function returns false all
    // the same, but the error text must tell what happened.
    tree.writeFile("garbage.sqlite", QByteArray(4096, 'x'));
    QVERIFY(!logStartupFailure(tree.file("garbage.sqlite"), &error));
    QVERIFY(!error.isEmpty());
    ensureLogDatabase(tree.file("good.sqlite"));
    QVERIFY(!logStartupFailure(tree.file("good.sqlite"), &error));
    QCOMPARE(QString(kLogStartupFailure), QString("Failure to create SQLite3 database. Aborting"));
}

void TestLogDatabase::writeWaitsForAnotherWriter()
{
    TestDataTree tree;
    const QString path = tree.file("log.sqlite");
    ensureLogDatabase(path);
    // Set by the holder and read by the test's thread, hence atomic.
    std::atomic<bool> locked{false};
    std::thread holder([&] {
        // Opened inside the thread, as Qt allows a database connection to be used only in the
        // thread that created it.
        FixtureDb other(path);
        // Takes the write lock at once instead of at the first write, and keeps it until COMMIT.
        other.exec("BEGIN IMMEDIATE");
        other.exec("INSERT INTO adif (CALL) VALUES ('Q9OTH')");
        locked = true;
        QThread::msleep(300);
        other.exec("COMMIT");
    });
    // Without this wait the connection could write before the holder has its lock, and the test
    // would pass without any waiting.
    while (!locked)
        QThread::msleep(5);
    LogConnection connection("test", path);
    connection.open();
    QSqlQuery q(connection.database());
    const bool written = q.exec("INSERT INTO adif (CALL) VALUES ('Q1ABC')");
    // Joined before the check, because a failed QVERIFY returns from the method and destroying a
    // thread that is still joinable ends the program.
    holder.join();
    QVERIFY2(written, qPrintable(q.lastError().text()));
    FixtureDb check(path);
    // Both rows must be there, the holder's and the one that waited about 300 ms for it.
    QCOMPARE(check.count(), 2);
}

QTEST_GUILESS_MAIN(TestLogDatabase)
#include "TestLogDatabase.moc"
