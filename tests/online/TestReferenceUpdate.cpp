// "Update reference data" against a loopback server: the files it puts in place (the same bytes
// the generator makes from the same downloads), what a broken download gives (nothing changes),
// Cancel, and the running look-up seeing the new tables.
#include "FakeHttpServer.h"
#include "common/TestDataTree.h"
#include "online/ReferenceUpdate.h"
#include "refdata/EntityTable.h"
#include "refdata/ProgramReference.h"
#include "refdata/RefDataBuild.h"
#include "refdata/CallsignDb.h"
#include "settings/Captions.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixture that cannot be opened ends the whole run through qFatal, so a test never goes on with
// an empty array and takes it for a broken download.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/refdata/update/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", name);
    return f.readAll();
}

// The fixture country file with a prefix the delivered tables do not know: Z9 for France.
QByteArray countryWithNewPrefix()
{
    QByteArray csv = fixture("cty.csv");
    // The searched text ends in "F " with its space, the start of the prefix list, so Z9 goes in
    // ahead of F in the France row alone. QByteArray::replace does nothing when the text is
    // absent: if the fixture row changes, this returns the plain fixture and the Z9ABC look-up
    // fails later.
    csv.replace("F,France,227,EU,14,27,46.00,-2.00,-1.0,F ", "F,France,227,EU,14,27,46.00,-2.00,-1.0,Z9 F ");
    return csv;
}

// Paths relative to the test tree, used by index throughout: 0 prefixes, 1 entity records, 2
// callsign database, 3 source dates. snapshot() covers all four, so a file added here is also
// checked for staying unchanged.
const QStringList Files{QStringLiteral("resources/prefixes"), QStringLiteral("resources/contrees"),
                        QStringLiteral("sqlite/data.sqlite"), QStringLiteral("resources/sources.dates")};

// Loads the rows of table `data` into the map type the builder uses and lets CallsignLines write
// them out, giving text that can be compared with the generator's "callsigns" output. The
// comparison is by content because two SQLite files with equal rows need not have equal bytes.
QStringList dbLines(const QString &path)
{
    RefData::CallsignMap calls;
    {
        // A named connection leaves the default one alone. The inner block makes `db` and `q` go
        // away before removeDatabase, since Qt warns about a connection still in use when one of
        // its handles is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT call, state, lotw, eqsl, lotw_date FROM data"));
        while (q.next()) {
            RefData::CallsignEntry &e = calls[q.value(0).toString()];
            e.state = q.value(1).toString();
            e.lotw = q.value(2).toString() == QLatin1String("Y");
            e.eqsl = q.value(3).toString() == QLatin1String("Y");
            // An empty or null column gives an invalid QDate, the map's way of holding "no upload
            // date".
            e.lotwLastUpload = QDate::fromString(q.value(4).toString(), Qt::ISODate);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return RefData::CallsignLines(calls);
}

// True when `message` is the text `key` of section [RefData] in the language file in use, each
// of its %1, %2... standing for any text.
bool isLanguageText(const QString &message, const QString &key)
{
    const QString text = Captions(QStringLiteral("RefData")).text(key);
    QStringList parts;
    // The fixed pieces are escaped before they are joined, so brackets or dots in a caption match
    // only themselves. A caption such as "Error %1 (%2)" becomes the fixed text "Error ",
    // anything, " (", anything, ")", anchored at both ends.
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("%[1-9]"))))
        parts << QRegularExpression::escape(part);
    // An absent caption must count as no match: without the first test its pattern would be "^$",
    // and an empty message would pass as the right text.
    return !text.isEmpty()
           && QRegularExpression(QStringLiteral("^") + parts.join(QStringLiteral(".*")) + QStringLiteral("$")).match(message).hasMatch();
}

void useLanguage(const char *code)
{
    IniFile config = openConfig();
    config.writeText(QStringLiteral("Generale"), QStringLiteral("Lang"), QLatin1String(code));
}

} // namespace

// Each test, and each data row, runs between init() and cleanup(), so it has its own tree, server
// and updater. A typical test alters one entry of `answers`, takes a snapshot(), calls runUpdate()
// and compares the snapshot again; the other sources keep their good answers, which shows that one
// bad source blocks the installation of all.
class TestReferenceUpdate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void updateGivesTheGeneratorsFilesAndTheLookupSeesThem();
    void brokenDownloadChangesNothing_data();
    void brokenDownloadChangesNothing();
    void hostileDownloadIsStopped_data();
    void hostileDownloadIsStopped();
    void cancelChangesNothing();
    void writeFailureChangesNothing();
    void weeklyScheduleIsOffUnlessAsked();
    void countryFileThatLosesTooMuchIsRefused_data();
    void countryFileThatLosesTooMuchIsRefused();

private:
    bool runUpdate(QString *message);
    QByteArray snapshot() const;

    // These four are created in init() and deleted in cleanup(); nothing else owns them.
    TestDataTree *tree = nullptr;
    FakeHttpServer *server = nullptr;
    QNetworkAccessManager *manager = nullptr;
    ReferenceUpdate *update = nullptr;
    // Keyed by URL path, such as "/cty.csv". The server's handler looks here when a request
    // arrives, so a change made between two updates counts for the next one; a path with no entry
    // gets a 404.
    QHash<QString, FakeHttpServer::Response> answers;
};

void TestReferenceUpdate::init()
{
    tree = new TestDataTree;
    // K1ABC starts with empty fields, so a "Y" found for it after an update can only have come
    // from the download.
    QVERIFY(tree->layProgramTree({QStringLiteral("'K1ABC','','',''")}));
    // The tables in place are those of the fixture country file, which the downloads replace.
    const RefData::EntityTables tables =
        RefData::BuildEntityTables({fixture("cty.csv"), {}, tree->readFile(QStringLiteral("resources/names-fr.tsv")), false});
    tree->writeFile(Files[0], RefData::JoinLines(tables.prefixes));
    tree->writeFile(Files[1], RefData::JoinLines(tables.records));
    server = new FakeHttpServer;
    QVERIFY(server->listening());
    answers.clear();
    answers[QStringLiteral("/cty.csv")] = {200, countryWithNewPrefix()};
    answers[QStringLiteral("/lotw.csv")] = {200, fixture("lotw-user-activity.csv")};
    answers[QStringLiteral("/ag.txt")] = {200, fixture("AGMemberList.txt")};
    // The lookup is done inside the lambda, not copied at this point, which is what lets a test
    // change `answers` after init().
    server->handler = [this](const QUrl &url) {
        return answers.value(url.path(), FakeHttpServer::Response{404, "<html>Not Found</html>"});
    };
    IniFile config = openConfig();
    config.writeText(QStringLiteral("RefData"), QStringLiteral("CountryUrl"), server->base().resolved(QUrl(QStringLiteral("cty.csv"))).toString());
    config.writeText(QStringLiteral("RefData"), QStringLiteral("LotwUrl"), server->base().resolved(QUrl(QStringLiteral("lotw.csv"))).toString());
    config.writeText(QStringLiteral("RefData"), QStringLiteral("EqslUrl"), server->base().resolved(QUrl(QStringLiteral("ag.txt"))).toString());
    // Short enough for the held and trickled downloads to fail quickly. The expected messages show
    // these 1500 ms as "2 s", so changing the value may change the `reason` texts too.
    config.writeInt(QStringLiteral("RefData"), QStringLiteral("TimeoutMs"), 1500);
    manager = new QNetworkAccessManager;
    update = new ReferenceUpdate(manager);
}

// Deletion runs in the reverse order of creation: the updater goes before the network manager it
// was given, the manager before the server it talks to, and the tree holding the files last.
void TestReferenceUpdate::cleanup()
{
    delete update;
    delete manager;
    delete server;
    delete tree;
}

// Runs one update to its end and returns its success flag, with the final text in `message`. On a
// time-out it returns false and leaves `message` as it was, so a test expecting a failure must
// also check the text or the updater's state to tell a real refusal from a hang.
bool TestReferenceUpdate::runUpdate(QString *message)
{
    // The spy exists before start(), so a `finished` emitted inside start() is recorded too.
    QSignalSpy done(update, &ReferenceUpdate::finished);
    update->start();
    // wait() reports only signals that arrive while it waits. If the update ended before that, it
    // returns false although the result is there, hence the second test on the spy.
    if (!done.wait(60000) && done.isEmpty())
        return false;
    *message = done.first().at(1).toString();
    return done.first().at(0).toBool();
}

QByteArray TestReferenceUpdate::snapshot() const
{
    QByteArray all;
    // The zero byte between files keeps their borders visible: without it "ab" then "c" would
    // equal "a" then "bc".
    for (const QString &f : Files)
        all += tree->readFile(f) + '\0';
    return all;
}

void TestReferenceUpdate::updateGivesTheGeneratorsFilesAndTheLookupSeesThem()
{
    // Both look-ups are opened before the update and used again after it. Creating them afterwards
    // would prove only that the files are right, not that a running program notices the change.
    EntityTable table(tree->file(Files[0]), tree->file(Files[1]));
    ProgramReference reference(&table, tree->file(Files[2]));
    QVERIFY(reference.entityFields(QStringLiteral("Z9ABC")).isEmpty());
    QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).lotw, QString());
    // A state an older copy learned, still inside the callsign database the update replaces.
    {
        // The learned state sits in its own table of the file being replaced, so it survives only
        // if the update carries it over. dbLines() reads `data` alone, so this table does not
        // disturb the comparison with the generator.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(tree->file(Files[2]));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE learned_states (call TEXT PRIMARY KEY, state TEXT, source TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO learned_states VALUES ('W6XYZ', 'CA', 'log')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    QString message;
    QVERIFY2(runUpdate(&message), qPrintable(message));
    QVERIFY(!update->running());

    // The generator's builder on the same downloads.
    QTemporaryDir dir;
    // The file is closed when `f` is destroyed on return, so its bytes are on disk before the
    // generator, a separate process, opens it.
    auto save = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QString csv = save("cty.csv", countryWithNewPrefix());
    const QString lotw = save("lotw.csv", fixture("lotw-user-activity.csv"));
    const QString eqsl = save("ag.txt", fixture("AGMemberList.txt"));
    // execute() gives a negative value when the tool cannot start or crashes, so comparing with 0
    // also proves that it ran.
    QCOMPARE(QProcess::execute(QStringLiteral(KELVORAN_REFDATA_TOOL),
                               {QStringLiteral("tables"), csv, QStringLiteral("-"), tree->file(QStringLiteral("resources/names-fr.tsv")),
                                dir.filePath(QStringLiteral("p")), dir.filePath(QStringLiteral("c"))}),
             0);
    QCOMPARE(QProcess::execute(QStringLiteral(KELVORAN_REFDATA_TOOL),
                               {QStringLiteral("callsigns"), lotw, eqsl, QStringLiteral("-"), dir.filePath(QStringLiteral("calls"))}),
             0);
    auto read = [](const QString &path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    QCOMPARE(tree->readFile(Files[0]), read(dir.filePath(QStringLiteral("p"))));
    QCOMPARE(tree->readFile(Files[1]), read(dir.filePath(QStringLiteral("c"))));
    QCOMPARE(RefData::JoinLines(dbLines(tree->file(Files[2]))), read(dir.filePath(QStringLiteral("calls"))));
    QCOMPARE(tree->readFile(Files[3]), QByteArray("country=2023-05-02\nlotw=2026-12-01\neqsl=2026-12-14\n"));

    // The running look-up reloads the changed files.
    QCOMPARE(reference.entityFields(QStringLiteral("Z9ABC")).value(2), QStringLiteral("227"));
    QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).lotw, QStringLiteral("Y"));
    // The state inserted under W6XYZ above, found through the new database.
    QCOMPARE(reference.callsignRow(QStringLiteral("W6XYZ")).state, QStringLiteral("CA"));
    QVERIFY(isLanguageText(message, QStringLiteral("LResume")));
    // This is the day of the run, unlike the dates checked above, which belong to the sources
    // themselves.
    QCOMPARE(ReferenceSettings::read().lastUpdate, QDate::currentDate());
}

void TestReferenceUpdate::brokenDownloadChangesNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<qint64>("announce");
    QTest::addColumn<QString>("reason"); // in the English text
    QTest::addColumn<QString>("key");    // the text in the language files
    const QByteArray csv = fixture("cty.csv");
    const QByteArray lotw = fixture("lotw-user-activity.csv");
    QTest::newRow("country 404") << "/cty.csv" << 404 << QByteArray("<html>Not Found</html>") << false << qint64(-1) << "404" << "EServeur";
    QTest::newRow("country web page") << "/cty.csv" << 200 << QByteArray("<!DOCTYPE html><html>Maintenance</html>") << false
                                      << qint64(-1) << "web page" << "EPageWebPays";
    // The status is 200 and the missing 40 bytes are at the end, so only a check of the content
    // can find the cut.
    QTest::newRow("country cut short") << "/cty.csv" << 200 << csv.left(csv.size() - 40) << false << qint64(-1) << "cut short" << "ECoupePays";
    QTest::newRow("country other columns") << "/cty.csv" << 200 << QByteArray("1A;Malta;246\n") << false << qint64(-1) << "columns" << "EColonnesPays";
    // The declared length is 500 bytes more than the body, so the transfer itself fails and the
    // message is the network one. The next row loses its last 5 bytes without such a declaration
    // and must be caught by reading the file.
    QTest::newRow("lotw cut short in transfer") << "/lotw.csv" << 200 << lotw << false << qint64(lotw.size() + 500) << "LoTW" << "EReseau";
    QTest::newRow("lotw cut short") << "/lotw.csv" << 200 << lotw.left(lotw.size() - 5) << false << qint64(-1) << "cut short" << "ECoupeLotw";
    QTest::newRow("lotw server error") << "/lotw.csv" << 500 << QByteArray("oops") << false << qint64(-1) << "500" << "EServeur";
    QTest::newRow("eqsl web page") << "/ag.txt" << 200 << QByteArray("<html><body>Login</body></html>") << false << qint64(-1)
                                   << "web page" << "EPageWebEqsl";
    // With `hold` set the server accepts the request and never replies, which leaves the time
    // bound of init() to end the update.
    QTest::newRow("eqsl no answer") << "/ag.txt" << 200 << QByteArray() << true << qint64(-1) << "incomplete after 2 s" << "ETropLong";
}

void TestReferenceUpdate::brokenDownloadChangesNothing()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, hold);
    QFETCH(qint64, announce);
    QFETCH(QString, reason);
    QFETCH(QString, key);
    FakeHttpServer::Response r{status, body, hold};
    r.announce = announce;
    answers[path] = r;
    const QByteArray before = snapshot();
    // Told in the interface language (the delivered configuration's French), English unchanged.
    for (const char *language : {"FR", "EN"}) {
        useLanguage(language);
        QString message;
        QVERIFY(!runUpdate(&message));
        QVERIFY2(isLanguageText(message, key), qPrintable(QLatin1String(language) + QStringLiteral(": ") + message));
        if (qstrcmp(language, "EN") == 0)
            QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(snapshot(), before);
    }
    // The new files are prepared beside the old ones under a ".new" name; a failed update must not
    // leave them behind.
    QVERIFY(!QFile::exists(tree->file(QStringLiteral("resources/prefixes.new"))));
    QVERIFY(!QFile::exists(tree->file(QStringLiteral("sqlite/data.sqlite.new"))));
    // A failure does not count as an update: with no date stored, a weekly schedule stays due.
    QVERIFY(!ReferenceSettings::read().lastUpdate.isValid());
}

// A file that never ends, one announced at a gigabyte, one coming a byte at a time (each byte
// well within the time-out of silence): stopped at the size or the time bound, said, nothing changed.
void TestReferenceUpdate::hostileDownloadIsStopped_data()
{
    QTest::addColumn<QString>("path");
    // The flow travels through the table as a plain int and is cast back to the enum in the test.
    QTest::addColumn<int>("flow");
    QTest::addColumn<qint64>("announce");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("key");
    const int endless = FakeHttpServer::Response::Endless, trickle = FakeHttpServer::Response::Trickle;
    QTest::newRow("endless country file") << "/cty.csv" << endless << qint64(-1) << "larger than 16 MB" << "ETropGros";
    // 1 << 30 is 1,073,741,824 bytes, four times the 256 MB bound for this list. The bound differs
    // by source: the country file above is stopped at 16 MB.
    QTest::newRow("lotw announcing 1 GB") << "/lotw.csv" << endless << (qint64(1) << 30) << "larger than 256 MB" << "ETropGros";
    // Bytes keep arriving, so a time-out of silence would never fire; only a bound on the whole
    // download ends this one.
    QTest::newRow("eqsl a byte at a time") << "/ag.txt" << trickle << qint64(-1) << "incomplete after 2 s" << "ETropLong";
}

void TestReferenceUpdate::hostileDownloadIsStopped()
{
    QFETCH(QString, path);
    QFETCH(int, flow);
    QFETCH(qint64, announce);
    QFETCH(QString, reason);
    QFETCH(QString, key);
    FakeHttpServer::Response r{200, {}};
    r.flow = FakeHttpServer::Response::Flow(flow);
    r.announce = announce;
    answers[path] = r;
    const QByteArray before = snapshot();
    useLanguage("EN");
    QString message;
    QVERIFY(!runUpdate(&message));
    QVERIFY2(isLanguageText(message, key) && message.contains(reason), qPrintable(message));
    QCOMPARE(snapshot(), before);
    QVERIFY(!update->running());
    // Reported and not checked, because the amount depends on socket buffers and timing.
    qInfo("bytes the server managed to send before the update stopped: %lld", server->streamed);
}

void TestReferenceUpdate::cancelChangesNothing()
{
    // Holding one answer keeps the update from finishing by itself, so cancel() is sure to meet it
    // at work.
    answers[QStringLiteral("/lotw.csv")].hold = true;
    const QByteArray before = snapshot();
    QSignalSpy done(update, &ReferenceUpdate::finished);
    update->start();
    // Waiting for the held request shows that the download has really begun; a cancel sent
    // straight after start() could come before any request and test much less.
    QTRY_COMPARE_WITH_TIMEOUT(server->heldCount(), 1, 60000);
    QVERIFY(update->running());
    update->cancel();
    // The end may come after cancel() has returned, so it is waited for and not read at once.
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 60000);
    QCOMPARE(done.first().at(0).toBool(), false);
    QVERIFY(isLanguageText(done.first().at(1).toString(), QStringLiteral("EAnnule")));
    QCOMPARE(snapshot(), before);
}

// A new file that cannot be written (here a folder stands in its way, which stops root too).
void TestReferenceUpdate::writeFailureChangesNothing()
{
    // A directory already at the path of the new file makes opening it for writing fail whatever
    // the user's rights, where a read-only flag would not stop root.
    QVERIFY(QDir().mkpath(tree->file(QStringLiteral("resources/prefixes.new"))));
    const QByteArray before = snapshot();
    QString message;
    QVERIFY(!runUpdate(&message));
    QVERIFY2(isLanguageText(message, QStringLiteral("EEcriture")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("prefixes.new")), qPrintable(message));
    QCOMPARE(snapshot(), before);
    // The failure concerns the prefixes, yet the callsign database must not leave its own new file
    // either.
    QVERIFY(!QFile::exists(tree->file(QStringLiteral("sqlite/data.sqlite.new"))));
}

void TestReferenceUpdate::countryFileThatLosesTooMuchIsRefused_data()
{
    QTest::addColumn<QByteArray>("csv");
    const QByteArray csv = fixture("cty.csv");
    QList<QByteArray> lines = csv.split('\n');
    QTest::newRow("one entity") << QByteArray("1A,Sov Mil Order of Malta,246,EU,15,28,41.90,-12.43,-1.0,1A =VER20230502;\n");
    // Three entities of the thirteen gone (France, England, Italy with Sicily).
    QByteArray three;
    // The comma in each test limits it to the exact prefix: "F," drops France but keeps a row
    // starting "FG,". Sicily has its own "*IT9," row and must go with Italy. The empty piece that
    // split() gives after the last newline is dropped too.
    for (const QByteArray &line : lines)
        if (!line.startsWith("F,") && !line.startsWith("G,") && !line.startsWith("I,") && !line.startsWith("*IT9,") && !line.isEmpty())
            three += line + '\n';
    QTest::newRow("three of thirteen entities") << three;
}

// A valid but much smaller country file (a broken or hostile server) leaves the tables in place
// and says why; the operator can still install it from the window.
void TestReferenceUpdate::countryFileThatLosesTooMuchIsRefused()
{
    QFETCH(QByteArray, csv);
    answers[QStringLiteral("/cty.csv")] = {200, csv};
    const QByteArray before = snapshot();
    for (const char *language : {"FR", "EN"}) {
        useLanguage(language);
        QString message;
        QVERIFY(!runUpdate(&message));
        QVERIFY2(isLanguageText(message, QStringLiteral("ERetraitPays")), qPrintable(message));
        // This flag, not the text, tells a refusal that may be overridden from other failures.
        QVERIFY(update->refusedForLosses());
        QCOMPARE(snapshot(), before);
    }
    QVERIFY(!QFile::exists(tree->file(QStringLiteral("resources/prefixes.new"))));

    // Another failure is no refusal the operator can override.
    answers[QStringLiteral("/lotw.csv")] = {500, "oops"};
    // The small country file is still being served here, so both faults are present; the server
    // error must win and clear the flag left by the refusals above.
    QString message;
    QVERIFY(!runUpdate(&message));
    QVERIFY(!update->refusedForLosses());
    // Restored so that the losses are the only obstacle left for the accepted update.
    answers[QStringLiteral("/lotw.csv")] = {200, fixture("lotw-user-activity.csv")};

    // Installed anyway at the operator's word.
    QSignalSpy done(update, &ReferenceUpdate::finished);
    update->startAcceptingLosses();
    QVERIFY(done.wait(60000) || !done.isEmpty());
    QVERIFY2(done.first().at(0).toBool(), qPrintable(done.first().at(1).toString()));
    // The expected table is built from the small file alone: accepting the losses replaces the old
    // entities and does not merge with them.
    const RefData::EntityTables tables =
        RefData::BuildEntityTables({csv, {}, tree->readFile(QStringLiteral("resources/names-fr.tsv")), false});
    QCOMPARE(tree->readFile(Files[0]), RefData::JoinLines(tables.prefixes));

    // The choice held for that update only: the full file back, then the small one is refused again.
    answers[QStringLiteral("/cty.csv")] = {200, fixture("cty.csv")};
    // Needed before the last check, as losses are counted against the tables in place: the small
    // file over itself would lose nothing and be accepted.
    QVERIFY2(runUpdate(&message), qPrintable(message));
    answers[QStringLiteral("/cty.csv")] = {200, csv};
    QVERIFY(!runUpdate(&message));
    QVERIFY2(isLanguageText(message, QStringLiteral("ERetraitPays")), qPrintable(message));
}

// Checks the rule on a settings object in memory with a fixed day, so the result does not depend
// on the clock.
void TestReferenceUpdate::weeklyScheduleIsOffUnlessAsked()
{
    ReferenceSettings s = ReferenceSettings::read();
    QVERIFY(!s.weekly);
    QCOMPARE(s.lotwDays, 365);
    const QDate today(2026, 12, 15);
    // No update has ever been made, yet nothing is due while `weekly` is off.
    QVERIFY(!s.dueOn(today));
    s.weekly = true;
    // With the schedule on, a missing last date means due at once.
    QVERIFY(s.dueOn(today));
    s.lastUpdate = today.addDays(-6);
    // Six days after the last update is too early; the seventh day, tested next, is the first one
    // due.
    QVERIFY(!s.dueOn(today));
    s.lastUpdate = today.addDays(-7);
    QVERIFY(s.dueOn(today));
    // Neither creating the updater in init() nor asking whether one is due may contact the server.
    QVERIFY(server->requests.isEmpty());
}

// No widgets are used, so a core application is enough; its event loop is what lets the loopback
// server and the downloads progress during the waits.
QTEST_GUILESS_MAIN(TestReferenceUpdate)
#include "TestReferenceUpdate.moc"
