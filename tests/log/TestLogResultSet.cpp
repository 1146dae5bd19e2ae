/*
 * Drives LogResultSet over a real SQLite file and looks at the effect through a second connection,
 * m_db, so that what the grid shows and what the file holds are told apart. Every test starts from
 * a fresh data tree with five QSOs, and the numbers 1 to 5 used as ids rely on their order of
 * insertion. An edit goes from setValue() through post() to the file, while a deletion hides its
 * row at once and waits for the next post() or applyUpdates(). A failed write must leave both
 * pending. The program has its own main() because one test starts the same executable again as a
 * child to be killed.
 */
#include "common/TestDataTree.h"
#include "log/LogFixture.h"
#include "log/LogResultSet.h"
#include "log/TypedLogValue.h"
#include "log/LogSchema.h"
#include "log/WorkedBefore.h"
#include "settings/KelvoranError.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {
// On the five fixture rows this order gives ids 3, 2, 5, 1, 4; ids 3 and 2 share a date and are
// parted by their time.
const QString kReload = QStringLiteral("SELECT * FROM adif ORDER BY QSO_DATE DESC ,TIME_ON DESC");
// The value for :donnee is handed to open() under its name without the colon.
const QString kFilter = QStringLiteral("SELECT * FROM adif WHERE MODE=:donnee ORDER BY QSO_DATE DESC ,TIME_ON DESC");

// rowCount() covers the rows read so far, so before fetchAll() this lists the first batch alone.
QStringList calls(const LogResultSet &rs)
{
    QStringList list;
    for (int r = 0; r < rs.rowCount(); ++r)
        list << rs.value(r, "CALL");
    return list;
}

LogConnection::Options quickTimeout()
{
    LogConnection::Options options;
    // A lock that will not go away should fail the test's write after a tenth of a second, not
    // after a long wait.
    options.busyTimeoutMs = 100;
    return options;
}
} // namespace

class TestLogResultSet : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensNewestFirstAndReadsTheRestLater();
    void deliversValuesCutButNeverShortensTheFile();
    void postedEditIsWrittenAtOnce();
    void deletionWaitsForTheNextApply();
    void cancelAndNewRows();
    void typedValues_data();
    void typedValues();
    void roundTrip_data();
    void roundTrip();
    void faultsKeepChangesPending_data();
    void faultsKeepChangesPending();
    void killedAfterPostKeepsTheEdit();
    void failedOpeningLeavesTheResultSetClosed();
    void idsBeyond32Bits();

private:
    std::unique_ptr<TestDataTree> m_tree;
    // Declared after the tree so that it is destroyed first and its file is closed before the tree
    // goes.
    std::unique_ptr<FixtureDb> m_db;
    QString m_path;
    // The file that currently carries the immutable flag, or empty. It is a member so that
    // cleanup() can lift the flag even when a test stops halfway.
    QString m_immutable;
};

void TestLogResultSet::init()
{
    m_tree = std::make_unique<TestDataTree>();
    m_path = m_tree->file("sqlite/log.sqlite");
    // The table must exist before the fixture inserts into it.
    ensureLogDatabase(m_path);
    m_db = std::make_unique<FixtureDb>(m_path);
    // The table is new, so these five get the ids 1 to 5 in this order. Q4GHI, the oldest, carries
    // a locator of eight characters, longer than the result set delivers.
    m_db->insert(qso("Q1ABC", "20260101", "1200", "20m", "JT65"));
    m_db->insert(qso("Q2XYZ", "20260103", "0900", "40m", "FT8"));
    m_db->insert(qso("Q3DEF", "20260103", "1400", "20m", "JT9"));
    m_db->insert(qso("Q4GHI", "20251231", "2359", "20m", "JT65", {{"GRIDSQUARE", "JN05AB12"}}));
    m_db->insert(qso("Q5JKL", "20260102", "0000", "20m", "FT8"));
}

void TestLogResultSet::cleanup()
{
    // An immutable file cannot be deleted, even by root, so the flag goes before the tree does.
    if (!m_immutable.isEmpty())
        QProcess::execute("chattr", {"-i", m_immutable});
    m_immutable.clear();
    // The connection is closed before the directory under it is removed.
    m_db.reset();
    m_tree.reset();
}

void TestLogResultSet::opensNewestFirstAndReadsTheRestLater()
{
    LogResultSet rs(m_path);
    rs.setFirstBatch(2);
    rs.open(kReload);
    // Two of the five rows are read, yet they are already the newest two: the order comes from the
    // statement, not from sorting what was read.
    QCOMPARE(calls(rs), (QStringList{"Q3DEF", "Q2XYZ"}));
    QVERIFY(rs.canFetchMore());
    rs.fetchAll();
    QVERIFY(!rs.canFetchMore());
    QCOMPARE(calls(rs), (QStringList{"Q3DEF", "Q2XYZ", "Q5JKL", "Q1ABC", "Q4GHI"}));
    // Row 3 is Q1ABC with id 1. Looking up its id must lead back to the same row, and an id not in
    // the set gives -1.
    QCOMPARE(rs.rowOfId(rs.idAt(3)), 3);
    QCOMPARE(rs.value(3, "id"), QString::number(rs.idAt(3)));
    QCOMPARE(rs.rowOfId(9999), -1);

    // Opening again without closing replaces the rows of the earlier question.
    rs.open(kFilter, {{"donnee", "JT65"}});
    rs.fetchAll();
    QCOMPARE(calls(rs), (QStringList{"Q1ABC", "Q4GHI"}));
    // Oldest first, and the literal "N" of the statement is text.
    rs.open("SELECT * FROM adif WHERE export=\"N\" ORDER BY QSO_DATE, TIME_ON");
    rs.fetchAll();
    QCOMPARE(calls(rs), (QStringList{"Q4GHI", "Q1ABC", "Q5JKL", "Q2XYZ", "Q3DEF"}));

    rs.close();
    QVERIFY(!rs.isOpen());
    QCOMPARE(rs.rowCount(), 0);
}

void TestLogResultSet::deliversValuesCutButNeverShortensTheFile()
{
    // The é takes bytes 40 and 41 of the country. It comes back dropped whole, leaving 39 letters,
    // never half a character; the locator is cut from eight characters to six.
    const qint64 id = m_db->insert(qso("Q6MNO", "20260105", "1000", "20m", "FT8",
                                       {{"COUNTRY", QString(39, 'a') + "é"}, {"GRIDSQUARE", "JO31LL77"}}));
    LogResultSet rs(m_path);
    rs.open(kReload);
    const int row = rs.rowOfId(id);
    QVERIFY(row >= 0);
    QCOMPARE(rs.value(row, "COUNTRY"), QString(39, 'a'));
    QCOMPARE(rs.value(row, "GRIDSQUARE"), QString("JO31LL"));
    // Editing another column shows that post() writes what was changed. If it wrote the whole row,
    // the cut country and locator would replace the longer ones in the file.
    rs.setValue(row, "MODE", "JT9");
    rs.post();
    QCOMPARE(m_db->value(id, "MODE"), QString("JT9"));
    QCOMPARE(m_db->value(id, "GRIDSQUARE"), QString("JO31LL77"));
    QCOMPARE(m_db->value(id, "COUNTRY"), QString(39, 'a') + "é");
}

void TestLogResultSet::postedEditIsWrittenAtOnce()
{
    LogResultSet rs(m_path);
    QSignalSpy posted(&rs, &LogResultSet::afterPost);
    rs.open(kReload);
    // This object asks the same question before and after the edit, so a count remembered from the
    // first time would show.
    WorkedBefore alert(m_path);
    QCOMPARE(alert.CountCallConfirmed("Q1ABC", "JT65", "20m", "Y"), 0);
    const int row = rs.rowOfId(1);
    rs.setValue(row, "QSL_RCVD", "Y");
    // The result set shows the edit at once, while the second connection still reads the old
    // value.
    QCOMPARE(rs.value(row, "QSL_RCVD"), QString("Y"));
    QCOMPARE(m_db->value(1, "QSL_RCVD"), QString("N")); // not posted yet
    // Editing another row posts the first one.
    rs.setValue(rs.rowOfId(2), "BAND", "30m");
    QCOMPARE(m_db->value(1, "QSL_RCVD"), QString("Y"));
    // One signal for the row just left; the edit of id 2 is still open until post() below.
    QCOMPARE(posted.size(), 1);
    QCOMPARE(alert.CountCallConfirmed("Q1ABC", "JT65", "20m", "Y"), 1);
    rs.post();
    QCOMPARE(m_db->value(2, "BAND"), QString("30m"));
    QVERIFY(!rs.hasPendingChanges());
    // The check box role of the grid writes Y and N.
    rs.setCheckColumns({"QSL_SENT"});
    // The same index serves both changes, so the row must keep its place after the first post().
    const QModelIndex cell = rs.index(rs.rowOfId(3), LogColumns::indexOf("QSL_SENT"));
    QCOMPARE(rs.data(cell, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(rs.setData(cell, Qt::Checked, Qt::CheckStateRole));
    rs.post();
    QCOMPARE(m_db->value(3, "QSL_SENT"), QString("Y"));
    // Unchecking has to store the letter N, not an empty text.
    QVERIFY(rs.setData(cell, Qt::Unchecked, Qt::CheckStateRole));
    rs.post();
    QCOMPARE(m_db->value(3, "QSL_SENT"), QString("N"));
}

void TestLogResultSet::deletionWaitsForTheNextApply()
{
    LogResultSet rs(m_path);
    rs.open(kReload);
    rs.deleteRow(rs.rowOfId(1));
    // The row leaves the view at once, and the others close up to four, while the file still holds
    // five.
    QCOMPARE(rs.rowOfId(1), -1);
    QCOMPARE(rs.rowCount(), 4);
    QCOMPARE(m_db->count(), 5);
    // Re-opening before any apply brings the row back.
    rs.open(kFilter, {{"donnee", "JT65"}});
    QVERIFY(rs.rowOfId(1) >= 0);
    QVERIFY(!rs.hasPendingChanges());
    QCOMPARE(m_db->count(), 5);
    // Applied by the refresh...
    rs.deleteRow(rs.rowOfId(1));
    rs.applyUpdates();
    QCOMPARE(m_db->count("id=1"), 0);
    // ...or by the next posted edit.
    rs.open(kReload);
    rs.deleteRow(rs.rowOfId(2));
    rs.setValue(rs.rowOfId(3), "RST_SENT", "-12");
    // Editing another row does not carry out the deletion; the post() after it writes both.
    QCOMPARE(m_db->count("id=2"), 1);
    rs.post();
    QCOMPARE(m_db->count("id=2"), 0);
    QCOMPARE(m_db->value(3, "RST_SENT"), QString("-12"));
    // Five rows less ids 1 and 2 leave three.
    QCOMPARE(m_db->count(), 3);
}

void TestLogResultSet::cancelAndNewRows()
{
    LogResultSet rs(m_path);
    rs.open(kReload);
    const int row = rs.rowOfId(4);
    // Not posted, so cancel() has nothing to undo in the file and simply brings back the value
    // read from it.
    rs.setValue(row, "CALL", "Q9ZZZ");
    rs.cancel();
    QCOMPARE(rs.value(row, "CALL"), QString("Q4GHI"));
    QVERIFY(!rs.hasPendingChanges());

    const int added = rs.appendNewRow();
    QCOMPARE(rs.rowCount(), 6);
    // A new row that was never posted disappears altogether.
    rs.cancel();
    QCOMPARE(rs.rowCount(), 5);

    const int fresh = rs.appendNewRow();
    rs.setValue(fresh, "CALL", "Q7NEW");
    rs.setValue(fresh, "MODE", "FT8");
    rs.post();
    // The first new row was cancelled, so the second took the same place, and "added" names the
    // row just posted. Its id is the one given by the insert, above the five existing ones.
    const qint64 id = rs.idAt(added);
    QVERIFY(id > 5);
    QCOMPARE(rs.rowOfId(id), fresh);
    QCOMPARE(m_db->value(id, "CALL"), QString("Q7NEW"));
    // The cancelled row must not have reached the file as an empty record.
    QCOMPARE(m_db->count("CALL IS NULL"), 0);
}

void TestLogResultSet::typedValues_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "<refused>": too long, nothing changes
    QTest::newRow("call") << "CALL" << " q1abc/p " << "Q1ABC/P";
    QTest::newRow("state") << "STATE" << "ma" << "MA";
    // A locator gets capitals for its first pair of letters and small letters for its last.
    QTest::newRow("locator") << "GRIDSQUARE" << "jn18EU" << "JN18eu";
    QTest::newRow("square") << "GRIDSQUARE" << " jn18 " << "JN18";
    // Five characters do not make a locator, so the text is just put in capitals.
    QTest::newRow("not a locator") << "GRIDSQUARE" << "jn18e" << "JN18E";
    // Columns without a form of their own keep even a trailing space.
    QTest::newRow("other column as typed") << "MODE" << "ft8 " << "ft8 ";
    QTest::newRow("RST of six") << "RST_SENT" << "599599" << "<refused>";
    // Typing is stricter than reading: eight characters from the file are shown cut, but typed
    // ones are refused.
    QTest::newRow("locator of eight") << "GRIDSQUARE" << "JN18eu12" << "<refused>";
    // The column's length is counted in bytes: 39 letters and one two-byte letter make 41.
    QTest::newRow("country, bytes") << "COUNTRY" << QString(39, 'a') + QString::fromUtf8("é") << "<refused>";
    QTest::newRow("country that fits") << "COUNTRY" << QString::fromUtf8("Côte d'Ivoire") << QString::fromUtf8("Côte d'Ivoire");
}

// What the operator types is stored in the form the questions compare with, or refused whole
// when its column cannot hold it.
void TestLogResultSet::typedValues()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    LogResultSet rs(m_path);
    rs.open(kReload);
    const int row = rs.rowOfId(2);
    const QString before = m_db->value(2, column);
    if (stored == "<refused>") {
        QVERIFY_THROWS_EXCEPTION(LogValueTooLong, rs.setTypedValue(row, column, typed));
        // The refusal comes before the row enters editing, so nothing is left for a later post()
        // to write.
        QVERIFY(!rs.isEditing());
        QCOMPARE(rs.value(row, column), before);
        return;
    }
    rs.setTypedValue(row, column, typed);
    rs.post();
    QCOMPARE(m_db->value(2, column), stored);
}

void TestLogResultSet::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << "O'Brien \"Q\"";
    QTest::newRow("semicolon") << "a;b;";
    // If values were pasted into the statement, this one would end it and drop the table; the row
    // count afterwards shows that it stayed text.
    QTest::newRow("statement text") << "'); DROP TABLE adif; --";
    // Spelled like the parameter of kFilter, it must not be taken for one.
    QTest::newRow("named parameter") << ":donnee";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Åland ÖÄ ñ 日本 \U0001F4E1");
    QTest::newRow("backslash and percent") << "50% \\n";
    QTest::newRow("empty") << "";
}

void TestLogResultSet::roundTrip()
{
    QFETCH(QString, text);
    LogResultSet rs(m_path);
    rs.open(kReload);
    const int row = rs.rowOfId(1);
    // mid(1) leaves the first column out of the edit, so the row can still be found by its id.
    // Unlike setTypedValue(), setValue() takes a text longer than its column declares.
    for (const QString &column : LogColumns::all().mid(1))
        rs.setValue(row, column, text);
    rs.post();
    for (const QString &column : LogColumns::all().mid(1)) {
        // The file holds the full text, whatever the declared length.
        QCOMPARE(m_db->value(1, column), text);
    }
    QCOMPARE(m_db->count("CALL IS NULL"), 0); // the empty text stays text
    QCOMPARE(m_db->count(), 5);
    rs.open(kReload);
    const int again = rs.rowOfId(1);
    // Read back, the text is cut per column: for GRIDSQUARE, with six characters, "'); DROP TABLE
    // adif; --" comes back as "'); DR".
    for (const QString &column : LogColumns::all().mid(1))
        QCOMPARE(rs.value(again, column), cutToDeclaredLength(text, LogColumns::declaredLength(column)));
}

void TestLogResultSet::faultsKeepChangesPending_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("locked by another connection") << "locked";
    QTest::newRow("table missing") << "table";
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("disk full") << "full";
}

void TestLogResultSet::faultsKeepChangesPending()
{
    QFETCH(QString, fault);
    LogResultSet rs(m_path, quickTimeout());
    rs.open(kReload);
    // A deletion and an edit are pending together, so the test also shows that a failure does not
    // carry out one without the other.
    rs.deleteRow(rs.rowOfId(5));
    // Under the page limit set below, a short call could still fit into an existing page; 200000
    // characters need new ones.
    const QString big = fault == "full" ? QString(200000, 'x') : QString("Q1ABC/P");
    std::function<void()> release;
    if (fault == "locked") {
        // Takes the write lock and holds it until release() commits. The change touches id 3,
        // which the result set leaves alone.
        QVERIFY(m_db->exec("BEGIN IMMEDIATE"));
        QVERIFY(m_db->exec("UPDATE adif SET CONT='EU' WHERE id=3"));
        release = [this] { m_db->exec("COMMIT"); };
    } else if (fault == "table") {
        QVERIFY(m_db->exec("ALTER TABLE adif RENAME TO adif_saved"));
        release = [this] { m_db->exec("ALTER TABLE adif_saved RENAME TO adif"); };
    } else if (fault == "readonly") {
        // A handle opened earlier would keep its right to write, so both connections are closed
        // first; the next write has to open the file under the fault.
        rs.connection().close();
        m_db.reset();
        if (geteuid() == 0) {
            // Permissions do not stop the super-user; the immutable flag does.
            if (QProcess::execute("chattr", {"+i", m_path}) != 0)
                QSKIP("cannot make the file immutable here");
            // Noted as soon as the flag is set, so that a check failing further down still gets it
            // lifted in cleanup().
            m_immutable = m_path;
            release = [this] {
                QProcess::execute("chattr", {"-i", m_immutable});
                m_immutable.clear();
            };
        } else {
            QFile::setPermissions(m_path, QFile::ReadOwner);
            release = [this] { QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner); };
        }
    } else {
        // The limit must be set on the result set's own connection, as it does not apply to
        // others. With the present page count as the maximum, the file cannot grow by even one
        // page.
        QSqlQuery q(rs.connection().database());
        QVERIFY(q.exec("PRAGMA page_count"));
        QVERIFY(q.next());
        const int pages = q.value(0).toInt();
        QVERIFY(q.exec(QString("PRAGMA max_page_count=%1").arg(pages)));
        release = [] {}; // the failed write closed the connection, and the limit with it
    }
    const int row = rs.rowOfId(1);
    rs.setValue(row, "CALL", big);
    QVERIFY_THROWS_EXCEPTION(KelvoranError, rs.post());
    // After the failure the view looks as it did before: the new call is shown, the deleted row
    // stays hidden, and both still wait.
    QVERIFY(rs.hasPendingChanges());
    QCOMPARE(rs.value(row, "CALL"), big);
    QCOMPARE(rs.rowOfId(5), -1);
    QCOMPARE(rs.rowCount(), 4);
    // A second attempt while the fault lasts fails the same way and loses nothing. (The page
    // limit standing in for a full disk belongs to the connection, which a failure closes.)
    if (fault != "full")
        QVERIFY_THROWS_EXCEPTION(KelvoranError, rs.applyUpdates());
    release();
    // The read-only case closed this connection to set up its fault.
    if (!m_db)
        m_db = std::make_unique<FixtureDb>(m_path);
    // The file shows neither change: the deletion did not slip through on its own.
    QCOMPARE(m_db->value(1, "CALL"), QString("Q1ABC"));
    QCOMPARE(m_db->count("id=5"), 1);
    // Writes the waiting edit and the deletion together, without the operator typing anything
    // again.
    rs.applyUpdates();
    QVERIFY(!rs.hasPendingChanges());
    QCOMPARE(m_db->value(1, "CALL"), big);
    QCOMPARE(m_db->count("id=5"), 0);
    // The window goes on working.
    rs.open(kReload);
    QCOMPARE(rs.rowCount(), 4);
}

void TestLogResultSet::killedAfterPostKeepsTheEdit()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--post-and-wait", m_path});
    QVERIFY(child.waitForStarted());
    // The child's line is the sign that its post() has returned. Killing it earlier would prove
    // nothing about a posted edit.
    QVERIFY(child.waitForReadyRead(20000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("posted"));
    child.kill();
    QVERIFY(child.waitForFinished());
    // Confirms that the child was killed and did not end by itself with an orderly close.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // A new connection reads what the dead process left on disk.
    m_db = std::make_unique<FixtureDb>(m_path);
    QCOMPARE(m_db->value(2, "QSL_RCVD"), QString("Y"));
    QCOMPARE(m_db->value(2, "GRIDSQUARE"), QString("JN05"));
}

void TestLogResultSet::failedOpeningLeavesTheResultSetClosed()
{
    LogResultSet rs(m_path);
    rs.open(kReload);
    // The table goes away behind the back of an open result set, so its next open() has to fail.
    QVERIFY(m_db->exec("DROP TABLE adif"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, rs.open(kReload));
    QVERIFY(!rs.isOpen());
    // The rows of the earlier opening must not stay on view; the same object can be opened again
    // once the table is back.
    QCOMPARE(rs.rowCount(), 0);
    m_db->createTable();
    rs.open(kReload);
    QVERIFY(rs.isOpen());
}

// The child of killedAfterPostKeepsTheEdit: posts one edit, says so, then waits to be killed.
static int postAndWait(const QString &path)
{
    LogResultSet rs(path);
    rs.open(kReload);
    const int row = rs.rowOfId(2);
    rs.setValue(row, "QSL_RCVD", "Y");
    rs.setValue(row, "GRIDSQUARE", "JN05");
    rs.post();
    std::printf("posted\n");
    // Output to a pipe is buffered, so without the flush the line would stay in this process and
    // the parent would wait in vain.
    std::fflush(stdout);
    // Never returns, so the result set's destructor does not run and cannot be what saved the
    // edit.
    for (;;)
        QThread::sleep(1);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Looked at before QTest gets the arguments, as it would reject an option it does not know.
    // The three are the program, the flag and the path of the log.
    if (argc == 3 && QByteArray(argv[1]) == "--post-and-wait")
        return postAndWait(QString::fromLocal8Bit(argv[2]));
    TestLogResultSet test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestLogResultSet.moc"

// Ids are kept in 32 bits while they fit: a row whose id does not fit keeps every row found by
// its id, before and after it arrives, and a new row or a deletion moves the others as before.
void TestLogResultSet::idsBeyond32Bits()
{
    // Above 4294967296, so it does not fit: cut to 32 bits it would become 705032704.
    const qint64 big = 5000000000LL;
    // Q1ABC had id 1; with the new id it sorts last, so the first batch of two holds small ids and
    // the big one arrives later.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE adif SET id=%1 WHERE CALL='Q1ABC'").arg(big)));
    LogResultSet rs(m_path);
    rs.setFirstBatch(2);
    rs.open(QStringLiteral("SELECT * FROM adif ORDER BY id"));
    const qint64 small = rs.idAt(0);
    // Not read yet, so not found, although the file has it.
    QCOMPARE(rs.rowOfId(big), -1);
    QCOMPARE(rs.rowOfId(big - (qint64(1) << 32) + small), -1); // the same low 32 bits
    rs.fetchAll();
    QCOMPARE(rs.rowCount(), 5);
    QCOMPARE(rs.idAt(4), big);
    QCOMPARE(rs.rowOfId(big), 4);
    QCOMPARE(rs.rowOfId(small), 0);
    QCOMPARE(rs.value(4, "CALL"), QString("Q1ABC"));
    QCOMPARE(rs.value(4, "id"), QString::number(big));
    // The new row goes in at the front and pushes the others down by one, the big id from row 4 to
    // row 5; cancel() moves them back.
    QCOMPARE(rs.appendNewRow(), 0);
    QCOMPARE(rs.rowOfId(big), 5);
    rs.cancel();
    QCOMPARE(rs.rowOfId(big), 4);
    QCOMPARE(rs.rowOfId(small), 0);
}
