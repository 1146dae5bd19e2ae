#include "alert/BoardFakes.h"
#include "alert/LogTileCounts.h"
#include "common/TestDataTree.h"
#include "log/LogDatabase.h"
#include "log/LogFixture.h"
#include "log/LogHealth.h"
#include "log/WorkedBefore.h"
#include "settings/KelvoranError.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A log as the program leaves it: some thousands of QSOs, the program's indexes, WAL folded back.
QByteArray programLog(const QString &dir)
{
    const QString path = dir + QStringLiteral("/model.sqlite");
    {
        FixtureDb fixture(path);
        fixture.createTable();
        fixture.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 3000; ++i)
            fixture.insert(qso(QStringLiteral("Q1X%1").arg(i), QStringLiteral("20240101"), QStringLiteral("1200"),
                               i % 2 ? QStringLiteral("20m") : QStringLiteral("40m"), QStringLiteral("FT8"),
                               {{"GRIDSQUARE", QStringLiteral("JN%1").arg(i % 100, 2, 10, QLatin1Char('0'))},
                                {"DXCC", QStringLiteral("230")},
                                {"STATE", QStringLiteral("BY")},
                                {"QSL_RCVD", QStringLiteral("Y")}}));
        fixture.exec(QStringLiteral("COMMIT"));
    }
    {
        LogConnection connection(QStringLiteral("model"), path);
        connection.open();
        QSqlQuery(connection.database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    return readAll(path);
}

} // namespace

class TestLogTileCounts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void unreadableLogAnswersUnknownOnceTold();
    void logThatCannotAnswerLightsNothing_data();
    void logThatCannotAnswerLightsNothing();

private:
    QTemporaryDir m_dir;
    QByteArray m_model;
};

void TestLogTileCounts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_model = programLog(m_dir.path());
    QVERIFY(m_model.size() > 64 * 1024);
}

void TestLogTileCounts::unreadableLogAnswersUnknownOnceTold()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("sqlite/log.sqlite"), QByteArray(8192, 'x'));
    WorkedBefore log(tree.file(QStringLiteral("sqlite/log.sqlite")));
    LogTileCounts counts(log);
    const QString call = QStringLiteral("K1ABC"), mode = QStringLiteral("FT8"), band = QStringLiteral("20m");

    // Without a handler the failure reaches the decode's caller (its "ERROR : " line).
    QVERIFY_THROWS_EXCEPTION(KelvoranError, counts.CountWorked(QStringLiteral("CALL"), call, mode, band, QStringLiteral("291")));

    // With one, every count answers unknown (-1) and the handler hears why.
    QStringList told;
    counts.setLogFailureHandler([&](const QString &error) { told << error; });
    QCOMPARE(counts.CountWorked(QStringLiteral("CALL"), call, mode, band, QStringLiteral("291")), -1);
    QCOMPARE(counts.CountConfirmed(QStringLiteral("DXCC"), QStringLiteral("291"), mode, band), -1);
    QCOMPARE(counts.CountWorkedSquare(QStringLiteral("GRIDSQUARE"), QStringLiteral("FN42"), mode, band), -1);
    QCOMPARE(counts.CountCallConfirmed(call, mode, band, QStringLiteral("Y")), -1);
    QCOMPARE(told.size(), 4);
    QVERIFY2(told.first().contains(QStringLiteral("not a database")), qPrintable(told.first()));
}

enum Trouble { Garbage, Truncated, DamagedPages, TablePagesDamaged, LockedByOther, TableMissing };

// The pages of the log's table (not of its indexes), from the engine's own page map.
QList<int> tablePages(const QString &path)
{
    QList<int> pages;
    FixtureDb fixture(path);
    QSqlQuery q(fixture.db());
    if (q.exec(QStringLiteral("SELECT pageno FROM dbstat WHERE name='adif' AND pagetype='leaf'")))
        while (q.next())
            pages << q.value(0).toInt();
    return pages;
}

// Another program holding the log locked: the engine's shell when there is one, else a
// connection of this process (the engine locks files the same way for both).
class LockHolder {
public:
    explicit LockHolder(const QString &path)
    {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (!shell.isEmpty()) {
            m_process.start(shell, {path});
            m_process.write("PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
            while (!m_process.readAllStandardOutput().contains("held") && m_process.waitForReadyRead(60000)) {
            }
            return;
        }
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    ~LockHolder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("COMMIT;\n.quit\n");
            m_process.closeWriteChannel();
            m_process.waitForFinished(60000);
        }
        if (m_db) {
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
    }

private:
    QProcess m_process;
    sqlite3 *m_db = nullptr;
};

void TestLogTileCounts::logThatCannotAnswerLightsNothing_data()
{
    QTest::addColumn<int>("trouble");
    QTest::addColumn<bool>("checked"); // the start-up check has given its verdict
    for (bool checked : {false, true}) {
        const char *when = checked ? "checked" : "unchecked";
        QTest::addRow("garbage bytes, %s", when) << int(Garbage) << checked;
        QTest::addRow("truncated file, %s", when) << int(Truncated) << checked;
        QTest::addRow("damaged pages, %s", when) << int(DamagedPages) << checked;
        // Its indexes answer without a failure: only the check can tell that their "none" is not sure.
        if (checked)
            QTest::addRow("table's pages damaged, indexes sound, %s", when) << int(TablePagesDamaged) << checked;
        QTest::addRow("locked by another program, %s", when) << int(LockedByOther) << checked;
        QTest::addRow("table missing, %s", when) << int(TableMissing) << checked;
    }
}

void TestLogTileCounts::logThatCannotAnswerLightsNothing()
{
    QFETCH(int, trouble);
    QFETCH(bool, checked);
    TestDataTree tree;
    const QString path = tree.file(QStringLiteral("sqlite/log.sqlite"));
    QByteArray bytes = m_model;
    switch (Trouble(trouble)) {
    case Garbage:
        bytes = QByteArray("K1ABC=FN42\nW1AW=FN31\n").repeated(300);
        break;
    case Truncated:
        bytes = m_model.left(m_model.size() / 3);
        break;
    case DamagedPages:
        for (int i = 4096; i < bytes.size(); i += 4096)
            for (int j = 100; j < 400; ++j)
                bytes[i + j] = char(0x5A ^ j);
        break;
    case TablePagesDamaged: {
        const QList<int> pages = tablePages(m_dir.path() + QStringLiteral("/model.sqlite"));
        QVERIFY(pages.size() > 10);
        for (int page : pages)
            for (int j = 8; j < 1000; ++j)
                bytes[(page - 1) * 4096 + j] = char(0xA5 ^ j);
        break;
    }
    default:
        break;
    }
    tree.writeFile(QStringLiteral("sqlite/log.sqlite"), bytes);
    if (trouble == TableMissing) {
        FixtureDb fixture(path);
        fixture.exec(QStringLiteral("DROP TABLE adif"));
        fixture.exec(QStringLiteral("CREATE TABLE other (x)"));
    }
    std::unique_ptr<LockHolder> other;
    if (trouble == LockedByOther)
        other = std::make_unique<LockHolder>(path);
    if (checked) {
        const LogCheck check = checkLogFile(path);
        QVERIFY2(check.outcome != LogCheck::Outcome::Ok, qPrintable(check.problem));
        QVERIFY(!check.tableAdded); // a database without the log's table is not made an empty log
        LogHealth::record(check);
    }

    WorkedBefore log(path);
    log.setReadsKeptForTurn(true);
    LogTileCounts counts(log);
    QStringList told;
    counts.setLogFailureHandler([&](const QString &error) { told << error; });
    FakeReference reference;
    TilePlanner planner(reference, counts);
    const ColorTexts colors = distinctColors();
    TilePlanner::Context context{14074000, QStringLiteral("EN"), QStringLiteral("Q9ME")};
    // A new entity (Japan), a new call of a known one, a call in the log (on 20 m, square JN17).
    const QStringList decodes{"CQ Q2NEW PM95", "Q9ME Q1NEW JN05", "CQ Q1X17 JN17", "CQ Q2OTHER PM96"};
    for (const QString &text : decodes) {
        const QStringList words = text.split(QLatin1Char(' '));
        const TilePlan plan = planner.plan(words[0], words[1], QStringLiteral("FT8"), words[2], context, colors);
        // Nothing is lit as new: a band worked may still show when the log found it.
        for (const TileCell &cell : plan.cells)
            QVERIFY2(cell.meaning.isEmpty() || cell.meaning == QLatin1String("TileBand") ||
                         cell.meaning.startsWith(QLatin1String("TileCall")) || cell.meaning == QLatin1String("TileQsl"),
                     qPrintable(QStringLiteral("%1: %2 lit as %3").arg(text, cell.name, cell.meaning)));
        QVERIFY2(plan.logUnknown, qPrintable(text));
        QVERIFY(plan.cell(QStringLiteral("call")).meaning != QLatin1String("TileCallCQ"));
    }
    // Told at most once per decode; a lock is found out once, and the log is then left alone
    // until a check finds it free.
    QVERIFY2(told.size() <= decodes.size(), qPrintable(told.join(QLatin1Char('\n'))));
    if (trouble == LockedByOther) {
        QVERIFY(LogHealth::isBusy(path));
        QVERIFY2(told.size() <= 1, qPrintable(told.join(QLatin1Char('\n'))));
    }
    other.reset();
    LogHealth::forget(path);
}

QTEST_GUILESS_MAIN(TestLogTileCounts)
#include "TestLogTileCounts.moc"
