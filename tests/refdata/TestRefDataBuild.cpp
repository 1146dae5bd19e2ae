// The reference data builder shared by the generator and the program: the tables from the
// country files, the callsign list from the user lists, what malformed inputs give.
#include "common/TestDataTree.h"
#include "refdata/CallsignDb.h"
#include "refdata/EntityTable.h"
#include "refdata/ProgramReference.h"
#include "refdata/RefDataBuild.h"
#include "refdata/ReferenceInstall.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stops the whole program when a file cannot be read, since no comparison means anything without
// it. QVERIFY is no choice here: it returns without a value, and this function returns one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

QString fixture(const char *name) { return QStringLiteral(KELVORAN_SOURCE_DIR "/tests/refdata/update/") + QLatin1String(name); }
QByteArray namesFr() { return readFile(QStringLiteral(KELVORAN_SOURCE_DIR "/data/resources/names-fr.tsv")); }

// A failure a download can give has its text in every language file; the English file gives the
// builder's own words, so the program tells English readers exactly what the generator prints.
void checkLanguageFiles(const RefData::BuildError &e)
{
    // A check that fails in this helper leaves only the helper; the test is marked as failed but
    // its caller goes on.
    for (const char *code : {"EN", "FR", "DE", "FI"}) {
        const IniFile file(QStringLiteral(KELVORAN_SOURCE_DIR "/data/lang/%1/lang.kvl").arg(QLatin1String(code)));
        QVERIFY2(file.hasKey(QStringLiteral("RefData"), e.key()), qPrintable(e.key() + QLatin1Char(' ') + QLatin1String(code)));
    }
    // FillText puts the arguments of the error into the English text, and the result must be the
    // message letter for letter. A change of wording has to be made in the builder and in the
    // English file together.
    const IniFile english(QStringLiteral(KELVORAN_SOURCE_DIR "/data/lang/EN/lang.kvl"));
    QCOMPARE(RefData::FillText(english.readText(QStringLiteral("RefData"), e.key(), QString()), e.args()), e.message());
}

} // namespace

// The tests share no members. For the country files, BuildEntityTables takes the contents and
// returns patterns and records as lists, which JoinLines turns into file bytes. For the callsigns,
// the list readers fill one CallsignMap, which is written either as text lines or, by
// WriteCallsignDb, as the database that ProgramReference and LookupDataState read. CallsignFacts
// keeps learned states in a database beside it. Malformed input comes back as a BuildError, whose
// key names its text in the language files.
class TestRefDataBuild : public QObject {
    Q_OBJECT
private slots:
    // expected.* were written by the generator's former Python tables from the same fixtures.
    void smallCountryFilesGiveTheGeneratorsTables()
    {
        const RefData::EntityTables t =
            RefData::BuildEntityTables({readFile(fixture("cty.csv")), readFile(fixture("cty.dat")), namesFr(), true});
        // Compared as bytes, so the order of the lines and their ends count as well. The order
        // matters to the program too, where the last matching pattern wins.
        QCOMPARE(RefData::JoinLines(t.prefixes), readFile(fixture("expected.prefixes")));
        QCOMPARE(RefData::JoinLines(t.records), readFile(fixture("expected.contrees")));
        QCOMPARE(t.version, QDate(2023, 5, 2));
    }

    void debianCountryFilesGiveTheDeliveredTables()
    {
        const QString dir = QStringLiteral("/usr/share/hamradio-files/");
        if (!QFile::exists(dir + QStringLiteral("cty.csv")) || !QFile::exists(dir + QStringLiteral("cty.dat")))
            QSKIP("hamradio-files is not installed");
        // Both results must equal the files in data/resources byte for byte, so a change to the
        // builder that alters its output needs those files generated anew. It holds for installed
        // files with the content the delivered ones were built from.
        const RefData::EntityTables t = RefData::BuildEntityTables(
            {readFile(dir + QStringLiteral("cty.csv")), readFile(dir + QStringLiteral("cty.dat")), namesFr(), true});
        QCOMPARE(RefData::JoinLines(t.prefixes), readFile(QStringLiteral(KELVORAN_SOURCE_DIR "/data/resources/prefixes")));
        QCOMPARE(RefData::JoinLines(t.records), readFile(QStringLiteral(KELVORAN_SOURCE_DIR "/data/resources/contrees")));
    }

    void csvAloneResolvesAndKeepsRegions()
    {
        // The second input, cty.dat, is left empty: the patterns and records still come in equal
        // numbers and the regions are still there.
        const RefData::EntityTables t = RefData::BuildEntityTables({readFile(fixture("cty.csv")), {}, namesFr(), false});
        QVERIFY(t.prefixes.size() > 100);
        QCOMPARE(t.prefixes.size(), t.records.size());
        QVERIFY(t.records.join(u'\n').contains(QStringLiteral("Ontario")));
        QVERIFY(t.records.join(u'\n').contains(QStringLiteral("Sicily")));
        QVERIFY(t.records.join(u'\n').contains(QStringLiteral("|Mobile maritime|")));
    }

    // A newer country file may carry an entity the French names do not know yet, and
    // position or continent modifiers on its aliases: the program still builds.
    void newEntityAndModifiersInTheProgram()
    {
        QByteArray csv = readFile(fixture("cty.csv"));
        // The row reads prefix, name, entity number, continent, two zones, position, offset and
        // then the aliases. Z8 carries a position in angle brackets and the exact call =Z9ABC a
        // continent in braces; neither may stop the build.
        csv += "Z9,New Land,999,AF,33,48,1.00,2.00,-1.0,Z9 Z8<1.0/2.0> =Z9ABC{AS};\r\n";
        RefData::EntityTables t = RefData::BuildEntityTables({csv, {}, namesFr(), false});
        // With no French name known for 999, the English one fills both name fields, in bars
        // because it holds a space. The notes below must not be empty.
        QVERIFY(t.records.join(u'\n').contains(QStringLiteral("|New Land| |New Land| 999 Z9 33 48 AF - -")));
        QVERIFY(t.prefixes.join(u'\n').contains(QStringLiteral("Z8")));
        QVERIFY(!t.notes.isEmpty());
        // The same data with the last flag set to true is refused instead.
        QVERIFY_THROWS_EXCEPTION(KelvoranError, RefData::BuildEntityTables({csv, {}, namesFr(), true}));
    }

    void malformedCountryFiles_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("names"); // the program's French entity names (empty: the delivered ones)
        const QByteArray good = readFile(fixture("cty.csv"));
        QTest::newRow("French names without a tab") << good << "ADIF<TAB>name" << QByteArray("246 Malte\n");
        QTest::newRow("web page") << QByteArray("<!DOCTYPE html><html><body>503 Service Unavailable</body></html>\n")
                                  << "web page" << QByteArray();
        QTest::newRow("cut short") << good.left(good.size() / 2) << "cut short" << QByteArray();
        QTest::newRow("other columns") << QByteArray("prefix;name;adif\n1A;Malta;246;\n") << "columns" << QByteArray();
        QTest::newRow("not a number") << QByteArray("1A,Sov Mil Order of Malta,x,EU,15,28,41.90,-12.43,-1.0,1A;\n")
                                      << "not a number" << QByteArray();
        QTest::newRow("empty") << QByteArray() << "empty" << QByteArray();
        QTest::newRow("odd alias") << QByteArray("1A,Sov Mil Order of Malta,246,EU,15,28,41.90,-12.43,-1.0,1A (x;\n")
                                   << "unexpected alias" << QByteArray();
    }
    void malformedCountryFiles()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, reason);
        QFETCH(QByteArray, names);
        try {
            // An empty names column stands for the delivered list, so only the first row puts in
            // its own.
            RefData::BuildEntityTables({csv, {}, names.isEmpty() ? namesFr() : names, false});
            QFAIL("no error");
        } catch (const RefData::BuildError &e) {
            // Any BuildError ends up here, so the message must also contain the reason for this
            // row; otherwise a file refused on other grounds would pass.
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            checkLanguageFiles(e);
        }
    }

    // expected.callsigns was written by the generator's former Python list from the same fixtures.
    void callsignListsGiveTheGeneratorsList()
    {
        RefData::CallsignMap calls;
        // The three readers add to the same map one after the other. This list carries no dates,
        // so the newest one returned is null.
        QCOMPARE(RefData::ReadLotwList(readFile(fixture("lotw1.txt")), calls), QDate());
        QCOMPARE(RefData::ReadEqslList(readFile(fixture("eqsl.txt")), calls), QDate(2019, 10, 20));
        RefData::ReadStatesList(readFile(fixture("states.txt")), calls);
        const QByteArray lines = RefData::JoinLines(RefData::CallsignLines(calls));
        QCOMPARE(lines, readFile(fixture("expected.callsigns")));
        // Reading the lines back and writing them again must give the same bytes, so the text form
        // loses nothing that it prints.
        QCOMPARE(RefData::JoinLines(RefData::CallsignLines(RefData::ParseCallsignLines(lines))), lines);
    }

    void activityListDates()
    {
        RefData::CallsignMap calls;
        // K1ABC comes twice, with 2025-03-01 and 2026-01-02: the map holds one entry with the
        // later date. The return value is the newest date in the whole list.
        const QDate newest = RefData::ReadLotwList("K1ABC,2025-03-01,10:00:00\nK1ABC,2026-01-02,09:00:00\n"
                                                   "W6XYZ,2019-05-05,23:59:59\n",
                                                   calls);
        QCOMPARE(newest, QDate(2026, 1, 2));
        QCOMPARE(calls.value(QStringLiteral("K1ABC")).lotwLastUpload, QDate(2026, 1, 2));
        QCOMPARE(RefData::CallsignLines(calls),
                 QStringList({QStringLiteral("K1ABC;;Y;;2026-01-02"), QStringLiteral("W6XYZ;;Y;;2019-05-05")}));
    }

    void malformedUserLists_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("lotw");
        QTest::addColumn<QString>("reason");
        QTest::newRow("lotw web page") << QByteArray("<html><head><title>Error</title></head></html>") << true << "web page";
        QTest::newRow("lotw cut short") << QByteArray("K1ABC,2026-01-02,09:00:00\nW6XYZ,2026-0") << true << "cut short";
        QTest::newRow("lotw other columns") << QByteArray("2026-01-02;K1ABC\n2026-01-03;W6XYZ\n") << true << "columns";
        // Empty input is reported here as wrong columns, while an empty country file has a message
        // of its own.
        QTest::newRow("lotw empty") << QByteArray() << true << "columns";
        QTest::newRow("eqsl web page") << QByteArray("\n<!DOCTYPE html>\n<html>Not found</html>\n") << false << "web page";
        QTest::newRow("eqsl other form") << QByteArray("header\nK1ABC 12 34\nW6XYZ 56 78\n") << false << "form";
    }
    void malformedUserLists()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, lotw);
        QFETCH(QString, reason);
        RefData::CallsignMap calls;
        try {
            lotw ? RefData::ReadLotwList(data, calls) : RefData::ReadEqslList(data, calls);
            QFAIL("no error");
        } catch (const RefData::BuildError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            checkLanguageFiles(e);
        }
    }

    // A date in the future is no true date, and once in place it would pass for newer than any
    // data shipped later: a country file or LoTW list dated after tomorrow is refused, even when
    // the operator accepts losses.
    void datesLaterThanTomorrowAreRefused_data()
    {
        QTest::addColumn<QByteArray>("countryVersion");
        QTest::addColumn<QByteArray>("lotwDate");
        QTest::addColumn<QString>("key"); // empty: accepted
        // The test sets today to 2026-12-18, so 2026-12-19 is the last date accepted. From the
        // second row on, only one of the two dates lies past today, which shows which check
        // answers with its key.
        QTest::newRow("today") << QByteArray("20261218") << QByteArray("2026-12-18") << QString();
        QTest::newRow("country file tomorrow") << QByteArray("20261219") << QByteArray("2026-12-01") << QString();
        QTest::newRow("country file the day after") << QByteArray("20261220") << QByteArray("2026-12-01") << "EFuturPays";
        QTest::newRow("country file in 2099") << QByteArray("20991231") << QByteArray("2026-12-01") << "EFuturPays";
        QTest::newRow("LoTW upload tomorrow") << QByteArray("20230502") << QByteArray("2026-12-19") << QString();
        QTest::newRow("LoTW upload in 2200") << QByteArray("20230502") << QByteArray("2200-01-01") << "EFuturLotw";
    }

    void datesLaterThanTomorrowAreRefused()
    {
        QFETCH(QByteArray, countryVersion);
        QFETCH(QByteArray, lotwDate);
        QFETCH(QString, key);
        TestDataTree tree;
        tree.writeFile(QStringLiteral("resources/names-fr.tsv"), namesFr());
        QByteArray csv = readFile(fixture("cty.csv"));
        // Without this marker the replacement below would change nothing, and each row would run
        // with the fixture's own date.
        QVERIFY(csv.contains("=VER20230502"));
        csv.replace("=VER20230502", "=VER" + countryVersion);
        RefData::Downloads downloads{csv, readFile(fixture("lotw-user-activity.csv")), readFile(fixture("AGMemberList.txt"))};
        downloads.lotw += "W1NEW," + lotwDate + ",12:00:00\n";
        RefData::UpdateRules rules;
        // A fixed day, so the rows do not depend on the clock. Accepting losses leaves the date
        // rule as the one under test.
        rules.today = QDate(2026, 12, 18);
        rules.acceptLosses = true;
        try {
            const RefData::PreparedUpdate update = RefData::PrepareUpdate(downloads, tree.path(), rules);
            // Discarded before the checks, because a failing check returns at once and would leave
            // the prepared files behind. The dates stay readable in update afterwards.
            RefData::DiscardUpdate(update);
            // Getting this far without an exception is right only for rows with an empty key.
            QVERIFY2(key.isEmpty(), qPrintable(key));
            QCOMPARE(update.dates.country, QDate::fromString(QString::fromLatin1(countryVersion), QStringLiteral("yyyyMMdd")));
        } catch (const RefData::BuildError &e) {
            QCOMPARE(e.key(), key);
            checkLanguageFiles(e);
            QVERIFY(!QFile::exists(tree.file(QStringLiteral("resources/prefixes.new"))));
            QVERIFY(!QFile::exists(tree.file(QStringLiteral("sqlite/data.sqlite.new"))));
        }
    }

    // Older copies kept the learned states inside the callsign database, which an install or an
    // update replaces: they move to the operator's own database once, and survive a new one.
    void learnedStatesMoveOutOfTheCallsignDatabase()
    {
        TestDataTree tree;
        QDir().mkpath(tree.file(QStringLiteral("sqlite")));
        const QString db = tree.file(QStringLiteral("sqlite/data.sqlite"));
        RefData::CallsignMap calls;
        calls[QStringLiteral("K1ABC")].lotw = true;
        RefData::WriteCallsignDb(db, calls);
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
            old.setDatabaseName(db);
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE learned_states (call VARCHAR(20) PRIMARY KEY, state VARCHAR(5) NOT NULL,"
                                          " source VARCHAR(8) NOT NULL)")));
            // W6XYZ is known only here, while K1ABC is in the callsign list too, without a state:
            // both kinds have to survive the move.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO learned_states VALUES ('W6XYZ', 'CA', 'log'), ('K1ABC', 'NH', 'online')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t"));
        QCOMPARE(CallsignFacts::learnedStatesPath(), tree.file(QStringLiteral("sqlite/learned.sqlite")));
        QCOMPARE(CallsignFacts::learnedStatesPath(db), tree.file(QStringLiteral("sqlite/learned.sqlite")));

        CallsignFacts::moveLearnedStates();
        QVERIFY(QFile::exists(CallsignFacts::learnedStatesPath()));
        QVERIFY(!QFile::exists(CallsignFacts::learnedStatesPath() + QStringLiteral(".new")));
        // A new callsign database without the table, as the install and the update lay down.
        QVERIFY(QFile::remove(db));
        RefData::WriteCallsignDb(db, calls);
        CallsignFacts::moveLearnedStates(); // done once: nothing is taken again, nothing lost
        QCOMPARE(LookupDataState(QStringLiteral("W6XYZ")), QStringLiteral("CA"));
        QCOMPARE(LookupDataState(QStringLiteral("K1ABC")), QStringLiteral("NH"));
        // The paths p and c name no files: the table is only there for the constructor, and
        // callsignRow does without it.
        EntityTable table(tree.file(QStringLiteral("p")), tree.file(QStringLiteral("c")));
        ProgramReference reference(&table, db);
        QCOMPARE(reference.callsignRow(QStringLiteral("W6XYZ")).state, QStringLiteral("CA"));
        // The moved state was learned online, NH; one from the log replaces it, and the reference
        // that is already open gives VT at once.
        QVERIFY(CallsignFacts::learnState(QStringLiteral("K1ABC"), QStringLiteral("VT"), CallsignFacts::Source::Log));
        QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("VT"));
    }

    // Learning never depends on the program's own callsign database being readable.
    void learningWithADamagedCallsignDatabase()
    {
        TestDataTree tree;
        tree.writeFile(QStringLiteral("sqlite/data.sqlite"), "not a database");
        QVERIFY(CallsignFacts::learnState(QStringLiteral("W6XYZ"), QStringLiteral("CA"), CallsignFacts::Source::Log));
        QVERIFY(QFile::exists(CallsignFacts::learnedStatesPath()));
        QVERIFY_THROWS_EXCEPTION(KelvoranError, LookupDataState(QStringLiteral("W6XYZ"))); // the damage is still told
    }

    // The LoTW cell counts a user whose last upload lies within [RefData] LotwDays; a list
    // without dates keeps the plain flag. A state the operator gave comes first.
    void lookupsReadUploadDatesAndLearnedStates()
    {
        TestDataTree tree;
        tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[RefData]\nLotwDays=365\n");
        const QString db = tree.file(QStringLiteral("sqlite/data.sqlite"));
        QDir().mkpath(tree.file(QStringLiteral("sqlite")));
        const QDate today = QDate::currentDate();
        RefData::CallsignMap calls;
        // The members are state, LoTW mark, eQSL mark and last upload. With LotwDays at 365 an
        // upload 10 days ago counts and one 400 days ago does not; VE3ABC has no date, so its mark
        // alone decides, and F4XYZ has no LoTW mark.
        calls[QStringLiteral("K1ABC")] = {QStringLiteral("MA"), true, false, today.addDays(-10)};
        calls[QStringLiteral("W6XYZ")] = {QString(), true, true, today.addDays(-400)};
        calls[QStringLiteral("VE3ABC")] = {QString(), true, false, QDate()};
        calls[QStringLiteral("F4XYZ")] = {QStringLiteral("75"), false, true, QDate()};
        RefData::WriteCallsignDb(db, calls);
        EntityTable table(tree.file(QStringLiteral("p")), tree.file(QStringLiteral("c")));
        ProgramReference reference(&table, db);
        auto lotw = [&](const char *call) { return reference.callsignRow(QLatin1String(call)).lotw; };
        QCOMPARE(lotw("K1ABC"), QStringLiteral("Y"));
        QCOMPARE(lotw("W6XYZ"), QString());
        QCOMPARE(lotw("VE3ABC"), QStringLiteral("Y"));
        QCOMPARE(lotw("F4XYZ"), QString());
        // With 500 days the upload of 400 days ago counts again. The same reference object
        // answers, so the setting is not fixed when it is made.
        tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[RefData]\nLotwDays=500\n");
        QCOMPARE(lotw("W6XYZ"), QStringLiteral("Y"));

        QVERIFY(CallsignFacts::learnState(QStringLiteral("w6xyz"), QStringLiteral("CA"), CallsignFacts::Source::Online, db));
        // Learning succeeds, yet the state in the callsign list, MA, still comes first.
        QVERIFY(CallsignFacts::learnState(QStringLiteral("K1ABC"), QStringLiteral("NH"), CallsignFacts::Source::Online, db));
        QCOMPARE(reference.callsignRow(QStringLiteral("W6XYZ")).state, QStringLiteral("CA"));
        QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("MA")); // the list's own
        // A state from the log ranks above the list, and the list above one found online. That is
        // why NH gave way to MA, VT replaces MA, and a later online NH is turned down with false.
        QVERIFY(CallsignFacts::learnState(QStringLiteral("K1ABC"), QStringLiteral("VT"), CallsignFacts::Source::Log, db));
        QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("VT"));
        QVERIFY(!CallsignFacts::learnState(QStringLiteral("K1ABC"), QStringLiteral("NH"), CallsignFacts::Source::Online, db));
        QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("VT"));
    }
};

QTEST_GUILESS_MAIN(TestRefDataBuild)
#include "TestRefDataBuild.moc"
