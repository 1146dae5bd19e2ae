/*
 * Builds a small reference tree before each test and asks ProgramReference about it: entityFields
 * answers from the prefix and country files through an EntityTable, callsignRow from an SQLite
 * file. writeCallsigns makes that SQLite file under another name and moves it into place, which is
 * also how the tests replace it under an open ProgramReference. The fixture owns the tree and the
 * table; each ProgramReference gets only a plain pointer and a path and lives within one test.
 */
#include "refdata/EntityTable.h"
#include "refdata/ProgramReference.h"
#include "common/TestDataTree.h"
#include "settings/KelvoranError.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// The reference look-ups of the board and the contact window on a small prefix table and
// callsign database.
class TestProgramReference : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lookups();
    void databaseKeptOpenAndReopenedOnChange();
    void missingDatabaseFailsAndIsNotCreated();

private:
    void writeCallsigns(const QStringList &inserts);
    void exec(const QString &path, const QStringList &statements);

    std::unique_ptr<TestDataTree> m_tree;
    std::unique_ptr<EntityTable> m_table;
};

void TestProgramReference::exec(const QString &path, const QStringList &statements)
{
    {
        // A connection may only be removed once no QSqlDatabase or QSqlQuery uses it, so both live
        // in this inner block and are gone before removeDatabase.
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

void TestProgramReference::writeCallsigns(const QStringList &inserts)
{
    // Written beside and moved in, as a new delivery replaces the file.
    const QString fresh = m_tree->file(QStringLiteral("sqlite/data.new"));
    // A file left here would be opened as it is, and CREATE TABLE would fail on the table it
    // already has.
    QFile::remove(fresh);
    QStringList statements{QStringLiteral("CREATE TABLE data (call TEXT, state TEXT, lotw TEXT, eqsl TEXT)")};
    // Each insert is pasted in as it stands, so the callers write the SQL quotes themselves.
    for (const QString &values : inserts)
        statements << QStringLiteral("INSERT INTO data VALUES (%1)").arg(values);
    exec(fresh, statements);
    // QFile::rename does not replace an existing file, so for a moment no database is there.
    QFile::remove(m_tree->file(QStringLiteral("sqlite/data.sqlite")));
    QVERIFY(QFile::rename(fresh, m_tree->file(QStringLiteral("sqlite/data.sqlite"))));
}

void TestProgramReference::init()
{
    m_tree = std::make_unique<TestDataTree>();
    QDir().mkpath(m_tree->file(QStringLiteral("sqlite")));
    // Line n of the patterns goes with line n of the records, so ^Q8 leads to the last one, which
    // has only three fields.
    m_tree->writeFile(QStringLiteral("resources/prefixes"), "^F\n^K\n^TK\n^Q8\n");
    m_tree->writeFile(QStringLiteral("resources/contrees"),
                      "France France 227 - 14 27 EU - -\n"
                      "|Etats Unis| |United States| 291 - 5 8 NA - -\n"
                      "Corse Corsica 214 - 15 28 EU - -\n"
                      "Court Short 999\n");
    m_table = std::make_unique<EntityTable>(m_tree->file(QStringLiteral("resources/prefixes")),
                                            m_tree->file(QStringLiteral("resources/contrees")));
    writeCallsigns({"'K1ABC','CT','Y',''", "'F5ABC','29','','Y'", "'K1NEW','NV','N','N'"});
}

void TestProgramReference::cleanup()
{
    // The table goes before the tree that holds its files.
    m_table.reset();
    m_tree.reset();
}

void TestProgramReference::lookups()
{
    ProgramReference reference(m_table.get(), m_tree->file(QStringLiteral("sqlite/data.sqlite")));
    QCOMPARE(reference.entityFields(QStringLiteral("K1ABC")),
             (QStringList{"Etats Unis", "United States", "291", "-", "5", "8", "NA", "-", "-"}));
    QCOMPARE(reference.entityFields(QStringLiteral("TK5XY")).value(2), QStringLiteral("214"));
    QCOMPARE(reference.entityFields(QStringLiteral("Z9ZZ")), QStringList());
    // A short record is passed on as it is, three fields, without an exception.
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

void TestProgramReference::databaseKeptOpenAndReopenedOnChange()
{
    ProgramReference reference(m_table.get(), m_tree->file(QStringLiteral("sqlite/data.sqlite")));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("CT"));
    QCOMPARE(reference.databaseOpens(), 1);

    // Replaced by another program: seen within a moment, without a restart.
    writeCallsigns({"'K1ABC','MA','Y','Y'"});
    // The change need not be seen at the next call, so the row is asked for again until MA comes
    // or 30 seconds pass.
    QTRY_COMPARE_WITH_TIMEOUT(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("MA"), 30000);
    QVERIFY(reference.callsignRow(QStringLiteral("F5ABC")).state.isEmpty());
    // One open at first and one after the change: the repeated questions in between did not open
    // it again.
    QCOMPARE(reference.databaseOpens(), 2);
}

void TestProgramReference::missingDatabaseFailsAndIsNotCreated()
{
    const QString path = m_tree->file(QStringLiteral("sqlite/data.sqlite"));
    ProgramReference reference(m_table.get(), path);
    QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("CT"));
    QVERIFY(QFile::remove(path));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, reference.callsignRow(QStringLiteral("K1ABC")));
    // SQLite by default creates a missing file when it opens one; here the path has to stay empty.
    QVERIFY(!QFile::exists(path));
    // Not a database at all.
    m_tree->writeFile(QStringLiteral("sqlite/data.sqlite"), "not a database");
    QVERIFY_THROWS_EXCEPTION(KelvoranError, reference.callsignRow(QStringLiteral("K1ABC")));
    // Back again: the next decode works.
    writeCallsigns({"'K1ABC','CT','Y',''"});
    QCOMPARE(reference.callsignRow(QStringLiteral("K1ABC")).state, QStringLiteral("CT"));
}

QTEST_GUILESS_MAIN(TestProgramReference)
#include "TestProgramReference.moc"
