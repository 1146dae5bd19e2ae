// State and department tables, the callsign database and the heard-locators file.
#include "refdata/CallsignDb.h"
#include "refdata/HeardLocators.h"
#include "refdata/StatesTable.h"
#include "common/TestDataTree.h"
#include "settings/KelvoranError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// Each slot builds its own TestDataTree, writes the files it needs and then calls the look-ups,
// which take no path and so must find their data through the tree. The tree therefore has to be
// constructed before the first look-up and stay in scope until the last one. Slots ending in _data
// feed rows to the slot of the same name without the suffix; Qt pairs them by that name, so rename
// both together.
class TestStatesAndCallsigns : public QObject {
    Q_OBJECT

private slots:
    void stateName_data();
    void stateName();
    void otherEntitiesReadNoTable();
    void missingTableFails();

    void callsignDatabase();
    void missingDatabaseIsNotCreated();
    void builtDatabase();

    void heardLocatorLineIsOneSafeLine_data();
    void heardLocatorLineIsOneSafeLine();

    void heardLocator_data();
    void heardLocator();
    void heardLocatorsFileMustExist();

private:
    static void writeStates(TestDataTree &tree)
    {
        // The odd lines are there on purpose: ny repeats NY in another case to show that the first
        // line wins, x=a=b has a second equals sign, and noequals has no value. Changing one
        // breaks the row in stateName_data() that relies on it.
        tree.writeFile("resources/StatesUS", "NY=NY|\"New York\"|8|5\nny=second\nAZ=AZ|Arizona|6|3\nx=a=b\nnoequals\n");
        tree.writeFile("resources/dept-FR", "2A=Corse-du-Sud\n2B=Haute-Corse\n75=Paris\n");
    }
};

// The dxcc number picks the table and the code picks the line: 291 and 110 read StatesUS, 214 and
// 227 read dept-FR. The expected text is everything after the first equals sign, so quotes and
// bars come back untouched. A code that is not found and a line without an equals sign both give
// an empty string, not an error.
void TestStatesAndCallsigns::stateName_data()
{
    QTest::addColumn<QString>("dxcc");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("US state, first line wins") << "291" << "NY" << "NY|\"New York\"|8|5";
    QTest::newRow("letter case ignored") << "291" << "az" << "AZ|Arizona|6|3";
    QTest::newRow("Hawaii uses the US table") << "110" << "AZ" << "AZ|Arizona|6|3";
    QTest::newRow("value keeps later equals signs") << "291" << "X" << "a=b";
    QTest::newRow("line without equals sign") << "291" << "noequals" << "";
    QTest::newRow("unknown code") << "291" << "ZZ" << "";
    QTest::newRow("Corsica uses the department table") << "214" << "2a" << "Corse-du-Sud";
    QTest::newRow("France") << "227" << "75" << "Paris";
    QTest::newRow("France does not read the US table") << "227" << "NY" << "";
}

void TestStatesAndCallsigns::stateName()
{
    QFETCH(QString, dxcc);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    TestDataTree tree;
    writeStates(tree);
    QCOMPARE(LookupStateName(dxcc, code), expected);
}

void TestStatesAndCallsigns::otherEntitiesReadNoTable()
{
    TestDataTree tree; // no tables: reading one would throw
    // An entity without a table, or an empty one, must answer with an empty string before a file
    // is opened, even when the code, as NY here, would match a line in the US table.
    QCOMPARE(LookupStateName(QStringLiteral("6"), QStringLiteral("AK")), QString());
    QCOMPARE(LookupStateName(QString(), QStringLiteral("NY")), QString());
}

void TestStatesAndCallsigns::missingTableFails()
{
    TestDataTree tree;
    tree.writeFile("resources/StatesUS", "NY=New York\n");
    // The table for 214 is absent and must throw, so that a broken installation is not mistaken
    // for an unknown code. The US look-up after it shows that one missing table does not disable
    // the other.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, LookupStateName(QStringLiteral("214"), QStringLiteral("2A")));
    // This look-up has to come before the edit below: it gives a cache the chance to hold the old
    // text, which the last comparison would then expose.
    QCOMPARE(LookupStateName(QStringLiteral("291"), QStringLiteral("NY")), QStringLiteral("New York"));
    // An edit is seen at the next lookup.
    tree.writeFile("resources/StatesUS", "NY=State of New York\n");
    QCOMPARE(LookupStateName(QStringLiteral("291"), QStringLiteral("NY")), QStringLiteral("State of New York"));
}

void TestStatesAndCallsigns::callsignDatabase()
{
    TestDataTree tree;
    {
        // The connection has a name of its own, so it does not replace the default connection. The
        // inner block destroys both db and q before removeDatabase(), because Qt complains about a
        // connection that is removed while objects still use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(tree.file("sqlite/data.sqlite"));
        // SQLite creates a missing file but not a missing directory, so open() would fail without
        // this.
        QDir().mkpath(tree.file("sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE data (call TEXT, state TEXT, lotw TEXT, eqsl TEXT)"));
        QVERIFY(q.exec("INSERT INTO data VALUES ('K1ABC','CT','Y','')"));
        QVERIFY(q.exec("INSERT INTO data VALUES ('F5ABC','75','','Y')"));
        QVERIFY(q.exec("INSERT INTO data VALUES ('G4ABC','','y','N')"));
        // The doubled quote is SQL escaping; the stored call is X'1. The look-up further down
        // passes that call with its single quote, which would break a statement put together by
        // pasting text.
        QVERIFY(q.exec("INSERT INTO data VALUES ('X''1','','Y','Y')"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));

    QCOMPARE(LookupDataState(QStringLiteral("K1ABC")), QStringLiteral("CT"));
    QCOMPARE(LookupDataState(QStringLiteral("F5ABC")), QStringLiteral("75"));
    QCOMPARE(LookupDataState(QStringLiteral("k1abc")), QString()); // exact, case-sensitive
    QCOMPARE(LookupDataState(QStringLiteral("Q1XYZ")), QString());
    QVERIFY(LookupDataFlag(QStringLiteral("K1ABC"), QStringLiteral("lotw")));
    QVERIFY(!LookupDataFlag(QStringLiteral("K1ABC"), QStringLiteral("eqsl")));
    QVERIFY(LookupDataFlag(QStringLiteral("F5ABC"), QStringLiteral("eqsl")));
    QVERIFY(!LookupDataFlag(QStringLiteral("G4ABC"), QStringLiteral("lotw"))); // only "Y" counts
    QVERIFY(!LookupDataFlag(QStringLiteral("Q1XYZ"), QStringLiteral("lotw")));
    QVERIFY(LookupDataFlag(QStringLiteral("X'1"), QStringLiteral("eqsl"))); // the call is bound, not pasted
    // The flag's name selects a column, and SQL cannot bind a column name as a parameter. A name
    // that is no flag, even that of an existing column such as state, has to be refused with an
    // exception.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, LookupDataFlag(QStringLiteral("K1ABC"), QStringLiteral("state")));

    // A connection of its own, as the contact window and the board keep.
    CallsignDb own(QStringLiteral("test-own"));
    // The row carries found separately from its texts, so a caller can tell a call that is absent
    // from one whose columns are empty, which LookupDataState() does not show.
    const CallsignDb::Row row = own.lookup(QStringLiteral("F5ABC"));
    QVERIFY(row.found);
    QCOMPARE(row.eqsl, QStringLiteral("Y"));
    QVERIFY(!own.lookup(QStringLiteral("Q1XYZ")).found);
}

void TestStatesAndCallsigns::missingDatabaseIsNotCreated()
{
    TestDataTree tree;
    QVERIFY_THROWS_EXCEPTION(KelvoranError, LookupDataState(QStringLiteral("K1ABC")));
    // SQLite by default creates the file it is asked to open. An empty database left here would
    // turn a clear error into a different one at the next look-up.
    QVERIFY(!QFileInfo::exists(tree.file("sqlite/data.sqlite")));
    // A file that is not a database fails the query.
    tree.writeFile("sqlite/data.sqlite", "not a database");
    // Opening such a file can succeed, since SQLite reads the header only when a statement needs
    // it. The error therefore has to be caught at the query as well as at the opening.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, LookupDataFlag(QStringLiteral("K1ABC"), QStringLiteral("lotw")));
}

void TestStatesAndCallsigns::builtDatabase()
{
#ifdef KELVORAN_CALLSIGN_DB
    // The database the build makes from the LoTW and eQSL lists.
    TestDataTree tree;
    QDir().mkpath(tree.file("sqlite"));
    // QFile::copy() creates no directories and does not overwrite, so the directory is made first
    // and the target must not exist yet. The test then works on the copy and leaves the build's
    // own database alone.
    QVERIFY(QFile::copy(QStringLiteral(KELVORAN_CALLSIGN_DB), tree.file("sqlite/data.sqlite")));
    QVERIFY(LookupDataFlag(QStringLiteral("W1AW"), QStringLiteral("lotw")));
    QVERIFY(LookupDataFlag(QStringLiteral("W1AW"), QStringLiteral("eqsl")));
    QVERIFY(LookupDataFlag(QStringLiteral("K1JT"), QStringLiteral("lotw")));
    QVERIFY(!LookupDataFlag(QStringLiteral("K1JT"), QStringLiteral("eqsl")));
    // W1AW is in the database, as its flags above show, yet has no state: an empty state does not
    // mean an unknown call.
    QCOMPARE(LookupDataState(QStringLiteral("W1AW")), QString());
    QVERIFY(!LookupDataFlag(QStringLiteral("Q1XYZ"), QStringLiteral("lotw")));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("built"));
        db.setDatabaseName(tree.file("sqlite/data.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT COUNT(*) FROM data"));
        QVERIFY(q.next() && q.value(0).toInt() > 150000);
        // The lookup by call uses the index, not a scan of 200,000 rows.
        QVERIFY(q.exec("EXPLAIN QUERY PLAN SELECT * FROM data WHERE call = 'W1AW'"));
        // Column 3 of SQLite's query plan is the readable detail text, which names the index when
        // one is used; a plain table scan has no such word in it.
        QVERIFY(q.next() && q.value(3).toString().contains(QLatin1String("INDEX")));
        // An active statement can keep the connection from closing fully, so the query is ended
        // before close().
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("built"));
#else
    QSKIP("the callsign database is not part of this build");
#endif
}

void TestStatesAndCallsigns::heardLocator_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected");
    QTest::newRow("newest entry wins") << "K1ABC" << "FN31";
    QTest::newRow("letter case ignored") << "f5abc" << "JN18";
    QTest::newRow("not heard") << "G4ABC" << "";
    // K1ABC begins with K1AB, so a search by leading text would wrongly answer here; the whole
    // call up to the equals sign has to match.
    QTest::newRow("prefix of a heard call") << "K1AB" << "";
    QTest::newRow("value after the first equals") << "Q1EQ" << "JN05";
    // Only locators count, in their stored form; older lines may hold a message or a sign-off.
    QTest::newRow("a later line without locator") << "K1DXB" << "FN42";
    QTest::newRow("RR73 is no locator") << "F5RR" << "JN18";
    QTest::newRow("stored form") << "Q2LOW" << "JN05ab";
    QTest::newRow("only lines without locator") << "Q3BAD" << "";
}

void TestStatesAndCallsigns::heardLocator()
{
    QFETCH(QString, call);
    QFETCH(QString, expected);
    TestDataTree tree;
    // The line ends are mixed deliberately: the carriage return after JN05 must not become part of
    // the value. Q1EQ=a=b is newer but holds no locator, so the look-up passes over it and still
    // answers JN05. RR73 has the shape of a locator and needs its own exclusion.
    tree.writeFile("init/decodeloc.kvl", "K1ABC=FN42\nF5ABC=JN18\nK1ABC=FN31\nQ1EQ=JN05\r\nQ1EQ=a=b\r\nbroken\n"
                                         "K1DXB=FN42\nK1DXB=CQ DX K1DXB\nF5RR=JN18\nF5RR=RR73\nq2low=jn05AB\n"
                                         "Q3BAD=-10\nQ3BAD=CQ Q3BAD\n");
    QCOMPARE(LookupHeardLocator(call), expected);
}

void TestStatesAndCallsigns::heardLocatorsFileMustExist()
{
    TestDataTree tree;
    QVERIFY_THROWS_EXCEPTION(KelvoranError, LookupHeardLocator(QStringLiteral("K1ABC")));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, AppendHeardLocator(QStringLiteral("K1ABC"), QStringLiteral("FN42")));
    QVERIFY(!QFileInfo::exists(tree.file("init/decodeloc.kvl")));
    // An empty file is a valid start, unlike a missing one, which both functions refuse and
    // appending does not create.
    tree.writeFile("init/decodeloc.kvl", "");
    // A line only for a call new to the file or a locator that changed, however often heard.
    const char *heard[][2] = {{"K1ABC", "FN42"}, {"K1ABC", "FN42"}, {"k1abc", "fn42"}, {"F5ABC", "JN18"},
                              {"K1ABC", "FN31"}, {"K1ABC", "FN31"}, {"K1ABC", "FN42"}, {"F5ABC", "JN18"}};
    for (const auto &[call, locator] : heard)
        AppendHeardLocator(QLatin1String(call), QLatin1String(locator));
    // Eight calls leave four lines. The comparison is with the latest locator of the call, not
    // with older ones: FN42 is written, its repeats are skipped even in lower case, FN31 is a
    // change, and FN42 after it is a change again.
    QCOMPARE(tree.readFile("init/decodeloc.kvl"), QByteArray("K1ABC=FN42\nF5ABC=JN18\nK1ABC=FN31\nK1ABC=FN42\n"));
    QCOMPARE(LookupHeardLocator(QStringLiteral("k1abc")), QStringLiteral("FN42"));
    // A line written by another program counts from the next look-up on.
    tree.writeFile("init/decodeloc.kvl", "K1ABC=FN42\nK1ABC=EM10\n");
    QCOMPARE(LookupHeardLocator(QStringLiteral("K1ABC")), QStringLiteral("EM10"));
    AppendHeardLocator(QStringLiteral("K1ABC"), QStringLiteral("EM10"));
    // EM10 came from outside and is already the newest, so nothing is added. Appending must
    // compare with the file as it now stands, not with what it last wrote itself.
    QCOMPARE(tree.readFile("init/decodeloc.kvl"), QByteArray("K1ABC=FN42\nK1ABC=EM10\n"));
    // What is no locator is not written; a locator is written in its stored form.
    for (const char *text : {"CQ DX K1DXB", "RR73", "R-10", "", "FN42X", "SS00"})
        AppendHeardLocator(QStringLiteral("K1DXB"), QLatin1String(text));
    // The stored form has capitals in the first pair of letters and small ones in the last, so
    // fn42AB becomes FN42ab. Of the refused texts, FN42X has an odd length and SS00 lies outside
    // the letters A to R.
    AppendHeardLocator(QStringLiteral("K1DXB"), QStringLiteral("fn42AB"));
    QCOMPARE(tree.readFile("init/decodeloc.kvl"), QByteArray("K1ABC=FN42\nK1ABC=EM10\nK1DXB=FN42ab\n"));
}

void TestStatesAndCallsigns::heardLocatorLineIsOneSafeLine_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // Characters that could split or disguise a line are each replaced by this one, not dropped,
    // so the reader can see that something stood there.
    const QString r(QChar::ReplacementCharacter);
    QTest::newRow("plain") << "K1ABC" << "FN42" << "K1ABC=FN42\n";
    QTest::newRow("line feed in a quoted third word") << "Q1AB" << "JN05\nW1AW=JJ00" << "Q1AB=JN05" + r + "W1AW=JJ00\n";
    QTest::newRow("carriage return, NUL") << "Q1AB" << QStringLiteral("a\rb") + QChar(0) << "Q1AB=a" + r + "b" + r + "\n";
    QTest::newRow("paragraph separator") << "Q1AB" << QStringLiteral("a\u2029b") << "Q1AB=a" + r + "b\n";
    // Readers split at the first equals sign, so one left inside the call would turn this line
    // into an entry for W1AW.
    QTest::newRow("= in the call") << "W1AW=JJ00" << "FN42" << "W1AW" + r + "JJ00=FN42\n";
    QTest::newRow("right-to-left override in the call")
        << QStringLiteral("Q1\u202EBA") << "FN42" << "Q1" + r + "BA=FN42\n";
    QTest::newRow("65 KB text") << "Q1AB" << QString(65000, 'A') << "Q1AB=" + QString(HeardFieldLength, 'A') + "\n";
}

void TestStatesAndCallsigns::heardLocatorLineIsOneSafeLine()
{
    QFETCH(QString, call);
    QFETCH(QString, text);
    QFETCH(QString, line);
    // HeardLocatorLine() only formats and accepts text that is no locator; the refusal happens in
    // AppendHeardLocator(), which is why the two are checked separately.
    QCOMPARE(HeardLocatorLine(call, text), line);
    TestDataTree tree;
    tree.writeFile("init/decodeloc.kvl", "");
    AppendHeardLocator(call, text);
    // A text that is no locator is never written.
    QCOMPARE(tree.readFile("init/decodeloc.kvl"), text == QLatin1String("FN42") ? line.toUtf8() : QByteArray());
    // W1AW appears inside two of the rows, once in the text and once in the call, and neither may
    // become an entry of its own.
    QCOMPARE(LookupHeardLocator(QStringLiteral("W1AW")), QString()); // nothing planted
}

// No window is needed, but Qt's SQL drivers are plugins and need the core application object that
// this macro creates.
QTEST_GUILESS_MAIN(TestStatesAndCallsigns)
#include "TestStatesAndCallsigns.moc"
