// The log's start-up check on damaged copies of a real log, and what a damaged log still allows.
#include "common/SmallDisk.h"
#include "common/TestDataTree.h"
#include "log/LogFixture.h"
#include "log/LogHealth.h"
#include "log/LogResultSet.h"
#include "log/WorkedBefore.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty, so comparing it with expected bytes fails
    // instead of crashing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate keeps the tail of a longer earlier file from surviving behind shorter content. A
    // failed check here leaves this helper alone: the test is marked failed, but its caller runs
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A log as the program leaves it: the table, some thousands of QSOs, the indexes, WAL folded back.
QByteArray realLog(const QString &dir)
{
    const QString path = dir + QStringLiteral("/model.sqlite");
    {
        // The inner block closes the fixture's connection before the next block opens the same
        // file.
        FixtureDb fixture(path);
        fixture.createTable();
        // One transaction around the 3000 inserts spares a commit to disk for every row.
        fixture.exec(QStringLiteral("BEGIN"));
        // Calls run from K0AB to K2999AB, even numbers on 40m and odd ones on 20m; the squares
        // FN00 to FN99 repeat every hundred rows.
        for (int i = 0; i < 3000; ++i)
            fixture.insert(qso(QStringLiteral("K%1AB").arg(i), QStringLiteral("20240101"), QStringLiteral("1200"),
                               i % 2 ? QStringLiteral("20m") : QStringLiteral("40m"), QStringLiteral("FT8"),
                               {{"GRIDSQUARE", QStringLiteral("FN%1").arg(i % 100, 2, 10, QLatin1Char('0'))}}));
        fixture.exec(QStringLiteral("COMMIT"));
    }
    {
        LogConnection connection(QStringLiteral("model"), path); // the program's indexes and WAL
        connection.open();
        // Folds the write-ahead log into the main file and empties it. Without this, the bytes
        // read below could lack rows or indexes still waiting in the -wal file.
        QSqlQuery(connection.database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    return readAll(path);
}

} // namespace

// One sound log is built once and kept as bytes; the tests write it, whole or altered, to a path
// of their own and check that. LogHealth keeps its verdicts by path outside this object, so they
// must be forgotten between tests.
class TestLogHealth : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs after every test function and every data row, so that a verdict recorded for m_path
    // does not decide whether the next one may write.
    void cleanup() { LogHealth::forget(m_path); }
    void checksDamagedCopies_data();
    void checksDamagedCopies();
    void lockedByAnotherProgramIsBusy();
    void damagedLogRefusesWritesAndKeepsCounting();
    void writesWaitForTheCheck();
    void refusalWithACopyIsTwoSentences_data();
    void refusalWithACopyIsTwoSentences();
    void fullOrReadOnlyDiskIsNoDamage_data();
    void fullOrReadOnlyDiskIsNoDamage();

private:
    QTemporaryDir m_dir;
    QString m_path;
    // Copies of this array share its bytes until one is changed, so altering a copy leaves the
    // model whole.
    QByteArray m_model;
};

void TestLogHealth::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_model = realLog(m_dir.path());
    // The damage needs room: above 65536 bytes the middle lies at 32768 or later, and 8192 bytes
    // of garbage from there stay inside the file.
    QVERIFY(m_model.size() > 64 * 1024);
    m_path = m_dir.path() + QStringLiteral("/log.sqlite");
}

void TestLogHealth::checksDamagedCopies_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("copyKept");
    QTest::addColumn<bool>("tableAdded");

    // Outcomes travel as int, so the test data needs no registration of the enum as a meta type.
    const int ok = int(LogCheck::Outcome::Ok), damaged = int(LogCheck::Outcome::Damaged);
    QTest::newRow("whole log") << m_model << ok << false << false;
    QByteArray garbage = m_model;
    // The cast keeps the low byte, so the pattern runs through 256 values and repeats: i = 0 and i
    // = 256 both give 0x5A. The file's header at the start stays intact, so the damage has to be
    // found further in.
    for (int i = 0; i < 8192; ++i)
        garbage[garbage.size() / 2 + i] = char(0x5A ^ i);
    QTest::newRow("8 KiB of garbage in the middle") << garbage << damaged << true << false;
    // The header survives here too, but it describes a database whose second half is gone.
    QTest::newRow("truncated to half") << m_model.left(m_model.size() / 2) << damaged << true << false;
    // 21 bytes repeated 300 times make 6300 bytes of plain text with no SQLite header.
    QTest::newRow("not a database") << QByteArray("K1ABC=FN42\nW1AW=FN31\n").repeated(300) << damaged << true << false;
    // SQLite takes an empty file for an empty database, so this row expects a passing check that
    // adds the missing table, not damage.
    QTest::newRow("zero length gets the table") << QByteArray() << ok << false << true;
}

void TestLogHealth::checksDamagedCopies()
{
    QFETCH(QByteArray, content);
    QFETCH(int, outcome);
    QFETCH(bool, copyKept);
    QFETCH(bool, tableAdded);
    // The pattern also catches the -wal and -shm files and the copies kept for an earlier row. A
    // leftover -wal beside new content could be taken as belonging to it.
    for (const QString &old : QDir(m_dir.path()).entryList({QStringLiteral("log.sqlite*")}))
        QFile::remove(m_dir.path() + QLatin1Char('/') + old);
    writeAll(m_path, content);

    const LogCheck check = checkLogFile(m_path);
    QCOMPARE(int(check.outcome), outcome);
    QCOMPARE(check.tableAdded, tableAdded);
    QCOMPARE(!check.copyPath.isEmpty(), copyKept);
    if (copyKept) {
        // The copy must match the damaged file byte for byte, so it has to hold the state from
        // before anything tried to open or mend it.
        QCOMPARE(readAll(check.copyPath), content);
        const QString message = check.operatorMessage();
        QVERIFY2(message.contains(m_path) && message.contains(check.copyPath) && !check.problem.isEmpty(),
                 qPrintable(message));
    }
    if (tableAdded) {
        FixtureDb fixture(m_path);
        QCOMPARE(fixture.count(), 0);
    }
}

void TestLogHealth::lockedByAnotherProgramIsBusy()
{
    writeAll(m_path, m_model);
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_path).constData(), &other), SQLITE_OK);
    // The model is in WAL mode, where BEGIN EXCLUSIVE alone still lets others read. The exclusive
    // locking mode, set before the file is first accessed, shuts out readers as well.
    QCOMPARE(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
             SQLITE_OK);
    const LogCheck check = checkLogFile(m_path);
    // The lock is released and the handle closed before the comparisons, because a failed QCOMPARE
    // returns at once and would leave both behind.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(int(check.outcome), int(LogCheck::Outcome::Busy));
    // A lock says nothing about the content, so no copy is made.
    QVERIFY(check.copyPath.isEmpty());
    QVERIFY(check.operatorMessage().contains(m_path));
}

void TestLogHealth::damagedLogRefusesWritesAndKeepsCounting()
{
    QByteArray garbage = m_model;
    for (int i = 0; i < 8192; ++i)
        garbage[garbage.size() / 2 + i] = char(0xA5 ^ i);
    writeAll(m_path, garbage);
    const LogCheck check = checkLogFile(m_path);
    QCOMPARE(int(check.outcome), int(LogCheck::Outcome::Damaged));
    // The check only returns its findings; recording them is what makes post() refuse below and
    // gives its message the path of the copy.
    LogHealth::record(check);

    LogResultSet rows(m_path);
    rows.open(QStringLiteral("SELECT * FROM adif WHERE CALL='K1AB'"));
    // The new row and its value stay in memory until post(), so opening and editing pass and the
    // refusal comes at the write.
    const int row = rows.appendNewRow();
    rows.setValue(row, QStringLiteral("CALL"), QStringLiteral("W1AW"));
    try {
        rows.post();
        // QFAIL returns from the test rather than throwing, so the handler below cannot swallow
        // it.
        QFAIL("a QSO was written into a damaged log");
    } catch (const KelvoranError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("damaged")) && e.message().contains(check.copyPath),
                 qPrintable(e.message()));
    }
    QCOMPARE(readAll(m_path), garbage);

    // The board's counts go on: what the file still answers is answered, the rest counts nothing.
    WorkedBefore worked(m_path);
    // Every seventh call, 429 in all from K0AB to K2996AB, spreads the questions over the log
    // instead of trying one spot. Zero is accepted: the test asks for no exception and no negative
    // count, not for right totals.
    for (int i = 0; i < 3000; i += 7)
        QVERIFY(worked.CountWorked(QStringLiteral("CALL"), QStringLiteral("K%1AB").arg(i), QStringLiteral("FT8"),
                                   QString(), QString()) >= 0);
}

void TestLogHealth::writesWaitForTheCheck()
{
    writeAll(m_path, m_model);
    // Stands for a check still running: until a result is recorded, the path takes no writes.
    LogHealth::markChecking(m_path);
    LogResultSet rows(m_path);
    rows.open(QStringLiteral("SELECT * FROM adif WHERE CALL='K1AB'"));
    // The fixture's QSOs are all FT8, so the single JT65 row counted at the end can only come from
    // this edit.
    rows.setValue(0, QStringLiteral("MODE"), QStringLiteral("JT65"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, rows.post());
    // A sound result replaces the "checking" state and lifts the refusal.
    LogHealth::record(checkLogFile(m_path));
    rows.applyUpdates(); // the change stayed pending; written now
    FixtureDb fixture(m_path);
    QCOMPARE(fixture.count(QStringLiteral("MODE='JT65'")), 1);
}

// A write refused because the log is damaged, a copy of it kept: the two sentences of the
// language file, a space between them.
void TestLogHealth::refusalWithACopyIsTwoSentences_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message"); // %1 the log, %2 the copy
    QTest::newRow("FR") << "FR"
                        << QString::fromUtf8("Le log \"%1\" est endommagé (malformed) ; rien n'y a été écrit. Une copie "
                                             "en a été gardée dans \"%2\".");
    QTest::newRow("EN") << "EN"
                        << "The log \"%1\" is damaged (malformed); nothing was written to it. A copy of it was kept in "
                           "\"%2\".";
    QTest::newRow("DE") << "DE"
                        << QString::fromUtf8("Das Log \"%1\" ist beschädigt (malformed); nichts wurde hineingeschrieben. "
                                             "Eine Kopie davon liegt in \"%2\".");
    QTest::newRow("FI") << "FI"
                        << QString::fromUtf8("Loki \"%1\" on vioittunut (malformed); siihen ei kirjoitettu mitään. "
                                             "Siitä on kopio tiedostossa \"%2\".");
}

void TestLogHealth::refusalWithACopyIsTwoSentences()
{
    QFETCH(QString, language);
    QFETCH(QString, message);
    TestDataTree tree;
    QVERIFY(tree.layProgramTree({}));
    // The language is set in a fresh program tree before the refusal is composed, since the
    // message is built from the captions of that language.
    IniFile(AppPaths::configFile()).writeText(QStringLiteral("Generale"), QStringLiteral("Lang"), language);
    LogCheck check;
    // The check is filled in by hand and neither file is created: the refusal has to come from the
    // record alone.
    check.outcome = LogCheck::Outcome::Damaged;
    check.path = m_dir.path() + QStringLiteral("/damaged.sqlite");
    check.problem = QStringLiteral("malformed");
    check.copyPath = m_dir.path() + QStringLiteral("/damaged.sqlite.copy");
    LogHealth::record(check);
    try {
        LogHealth::requireWritable(check.path);
        QFAIL("a damaged log was written");
    } catch (const KelvoranError &e) {
        // Forgotten before the comparison, which returns on failure; cleanup() forgets m_path, not
        // this path.
        LogHealth::forget(check.path);
        // The two-argument form of arg() fills both places in one pass, so a percent sign in the
        // first path is not taken for a place of the second.
        QCOMPARE(e.message(), message.arg(check.path, check.copyPath));
    }
}

void TestLogHealth::fullOrReadOnlyDiskIsNoDamage_data()
{
    QTest::addColumn<int>("outcome");
    QTest::newRow("full disk") << int(LogCheck::Outcome::NoRoom);
    QTest::newRow("read-only folder") << int(LogCheck::Outcome::ReadOnly);
}

// A sound log on a disk that is full, or that cannot be written, is told for what it is: no
// copy, no advice to move it away, the file untouched; once there is room it checks sound.
void TestLogHealth::fullOrReadOnlyDiskIsNoDamage()
{
    QFETCH(int, outcome);
    SmallDisk disk({}, QStringLiteral("4m"));
    if (!disk.mounted())
        QSKIP("needs root to mount a small tmpfs");
    const QString path = disk.path() + QStringLiteral("log.sqlite");
    // Opening a WAL database normally needs -wal and -shm files beside it, so a full disk or a
    // read-only folder can hinder even reading. The log goes in first, while there is still room.
    writeAll(path, m_model); // in WAL mode, as the program leaves it
    if (outcome == int(LogCheck::Outcome::NoRoom))
        disk.fill();
    else
        QVERIFY(disk.setReadOnly(true));

    const LogCheck check = checkLogFile(path);
    QCOMPARE(int(check.outcome), outcome);
    // The outcome is not Ok, yet the check passes: the trouble lies with the disk, not the log.
    QVERIFY(check.passing());
    QVERIFY(check.copyPath.isEmpty() && check.copyError.isEmpty());
    const QString message = check.operatorMessage();
    const Captions errors(QStringLiteral("Errors"));
    QVERIFY2(message.contains(path) && !check.problem.isEmpty() && message.contains(check.problem) &&
                 !message.contains(errors.text(QStringLiteral("LogNotWritten"))),
             qPrintable(message));
    QCOMPARE(readAll(path), m_model);
    // Looks at the folder itself, since an empty copyPath shows just what the check reports.
    QVERIFY(QDir(disk.path()).entryList({QStringLiteral("log.sqlite.damaged-*")}).isEmpty());

    // The board's questions are not answered by a log that cannot be opened, never "none".
    LogHealth::record(check);
    if (outcome == int(LogCheck::Outcome::NoRoom)) {
        WorkedBefore worked(path);
        try {
            worked.HasWorked(QStringLiteral("CALL"), QStringLiteral("W9XYZ"), QStringLiteral("FT8"),
                             QStringLiteral("20m"), QString());
            // W9XYZ is not in the log, so a plain "not worked" would look right by chance. Either
            // an exception or the unanswered mark is accepted, but not a silent no.
            QVERIFY(worked.lastUnanswered());
        } catch (const KelvoranError &) {
        }
    }

    if (outcome == int(LogCheck::Outcome::NoRoom))
        disk.freeSpace();
    else
        QVERIFY(disk.setReadOnly(false));
    QCOMPARE(int(checkLogFile(path).outcome), int(LogCheck::Outcome::Ok));
    // This path lies on the small disk, out of reach of cleanup().
    LogHealth::forget(path);
}

QTEST_GUILESS_MAIN(TestLogHealth)
#include "TestLogHealth.moc"
