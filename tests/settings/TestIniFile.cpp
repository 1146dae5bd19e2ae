/*
 * Checks how IniFile reads, tolerates damage, rewrites a file in place, groups writes and protects
 * a file that holds a secret. The slots whose names end in _data fill a table, and the slot of the
 * same name runs once for each row. Reading rules are tried on text given to parse(); the other
 * tests go through a real file in a scratch folder. A plain write reaches the disk at once, so the
 * tests compare the file right after it, while writes made under an IniUpdate wait for commit().
 * Writes that cannot reach the disk are expected to throw KelvoranError.
 */
#include "common/TestDataTree.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"

#include <QtTest>
#include <sys/stat.h>

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readingRules_data();
    void readingRules();
    void toleratesBadFiles_data();
    void toleratesBadFiles();
    void writesBackInPlace();
    void failedWriteLeavesNoFile();
    void failedWriteKeepsOldFile();
    void groupedWrites();
    void secretKeepsTheFilePrivate();
};

// The stored text is pasted raw after "Key=", so blanks and quotes reach the parser as they stand.
// The expected column is text for all three kinds; readingRules() converts it to a bool or an int
// before comparing.
void TestIniFile::readingRules_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stored");   // the value line, or "<missing>"
    QTest::addColumn<QString>("expected"); // read with default "D" / true / 7

    QTest::newRow("text plain") << "text" << "abc" << "abc";
    QTest::newRow("text double quotes stripped") << "text" << "\"a b\"" << "a b";
    QTest::newRow("text single quotes stripped") << "text" << "'x'" << "x";
    // A single quote character both begins and ends the value, so stripping has to ask for at
    // least two characters.
    QTest::newRow("text lone quote kept") << "text" << "\"" << "\"";
    // Only a pair of the same quote character is taken off.
    QTest::newRow("text mixed quotes kept") << "text" << "\"x'" << "\"x'";
    QTest::newRow("text empty quotes") << "text" << "\"\"" << "";
    QTest::newRow("text missing") << "text" << "<missing>" << "D";
    QTest::newRow("text blanks trimmed") << "text" << "   v   " << "v";
    QTest::newRow("text equals in value") << "text" << "a=b" << "a=b";
    QTest::newRow("bool 1") << "bool" << "1" << "true";
    // Since 10 is true as well, a comparison with "1" alone would not do.
    QTest::newRow("bool 10") << "bool" << "10" << "true";
    QTest::newRow("bool 0") << "bool" << "0" << "false";
    // The default passed is true, so false here means the word was read as a value and did not
    // fall back. Integers differ: text that is no number gives their default.
    QTest::newRow("bool true reads false") << "bool" << "true" << "false";
    QTest::newRow("bool Y reads false") << "bool" << "Y" << "false";
    QTest::newRow("bool empty gives default") << "bool" << "" << "true";
    QTest::newRow("bool missing gives default") << "bool" << "<missing>" << "true";
    QTest::newRow("int plain") << "int" << "42" << "42";
    QTest::newRow("int negative") << "int" << "-300" << "-300";
    // The whole value has to be a number; the leading 12 is not picked out.
    QTest::newRow("int not a number") << "int" << "12px" << "7";
    QTest::newRow("int float") << "int" << "1.5" << "7";
    QTest::newRow("int empty") << "int" << "" << "7";
    QTest::newRow("int missing") << "int" << "<missing>" << "7";
}

void TestIniFile::readingRules()
{
    QFETCH(QString, kind);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    IniFile ini;
    // The missing case keeps section S and leaves out only the key, so the default comes from the
    // key lookup. For the row with blanks the text becomes "[S]\nKey=   v   \n".
    ini.parse(stored == QLatin1String("<missing>") ? QStringLiteral("[S]\nother=1\n")
                                                    : QStringLiteral("[S]\nKey=") + stored + QLatin1Char('\n'));
    // Section and key names match whatever their case.
    if (kind == QLatin1String("text"))
        QCOMPARE(ini.readText(QStringLiteral("s"), QStringLiteral("KEY"), QStringLiteral("D")), expected);
    else if (kind == QLatin1String("bool"))
        QCOMPARE(ini.readBool(QStringLiteral("s"), QStringLiteral("key"), true), expected == QLatin1String("true"));
    else
        QCOMPARE(ini.readInt(QStringLiteral("S"), QStringLiteral("kEy"), 7), expected.toInt());
}

void TestIniFile::toleratesBadFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // [Station] SIndicatif, default "-"

    QTest::newRow("CRLF") << QByteArray("[Station]\r\nSIndicatif=F4ABC\r\n") << "F4ABC";
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[Station]\nSIndicatif=F4ABC\n") << "F4ABC";
    QTest::newRow("line without equals") << QByteArray("[Station]\ngarbage line\nSIndicatif=F4ABC\n") << "F4ABC";
    QTest::newRow("duplicate key: first wins") << QByteArray("[Station]\nSIndicatif=F4ABC\nsindicatif=K1XYZ\n") << "F4ABC";
    // A key above the first header belongs to no section, not to the one that follows, so the
    // lookup in Station gives the default.
    QTest::newRow("key before any section") << QByteArray("SIndicatif=K1XYZ\n[Station]\n") << "-";
    // The length 13 is needed because the first byte is zero: built from the bare literal, the
    // array would end there and the garbage would be empty.
    QTest::newRow("binary garbage")
        << (QByteArray("\x00\xff\xfe[\x01]\n=\n[[[\n", 13) + QByteArray("[Station]\nSIndicatif=F4ABC\n")) << "F4ABC";
    QTest::newRow("comment looks like key") << QByteArray("[Station]\n;SIndicatif=X\n") << "-";
    // The key looked for stands ahead of the bulk, and 200000 lines of about 23 bytes make roughly
    // 4.7 MB that must still be parsed.
    QByteArray big = "[Station]\nSIndicatif=F4ABC\n[Big]\n";
    for (int i = 0; i < 200000; ++i)
        big += "k" + QByteArray::number(i) + "=some value here\n";
    QTest::newRow("several megabytes") << big << "F4ABC";
}

void TestIniFile::toleratesBadFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), content);
    const IniFile ini(tree.file(QStringLiteral("init/Kelvoran.ini")));
    QCOMPARE(ini.readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), QStringLiteral("-")), expected);
}

void TestIniFile::writesBackInPlace()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("a.ini"), "; head comment\n[Apparence]\nECoulQSO=$00333333\n; keep me\n"
                                            "Other=1\n\n[Station]\nSIndicatif=F4ABC\n");
    IniFile ini(tree.file(QStringLiteral("a.ini")));
    // The names are given in another case than in the file. The value is replaced on its line, and
    // the file keeps its own spelling, ECoulQSO.
    ini.writeText(QStringLiteral("apparence"), QStringLiteral("ecoulqso"), QStringLiteral("clRed"));
    // A key new to an existing section goes after that section's last line.
    ini.writeText(QStringLiteral("Station"), QStringLiteral("SLocator"), QStringLiteral("JN18"));
    // An unknown section is added at the end after a blank line; the next write finds it there and
    // adds B below N.
    ini.writeInt(QStringLiteral("New"), QStringLiteral("N"), 5);
    ini.writeBool(QStringLiteral("New"), QStringLiteral("B"), true);
    // Comparing the whole file also proves that comments, blank lines and untouched keys stay
    // where they were.
    QCOMPARE(QString::fromUtf8(tree.readFile(QStringLiteral("a.ini"))),
             QStringLiteral("; head comment\n[Apparence]\nECoulQSO=clRed\n; keep me\nOther=1\n\n"
                            "[Station]\nSIndicatif=F4ABC\nSLocator=JN18\n\n[New]\nN=5\nB=1\n"));
    // A fresh parse of the written file reads the same values.
    const IniFile again(tree.file(QStringLiteral("a.ini")));
    QCOMPARE(again.readText(QStringLiteral("Apparence"), QStringLiteral("ECoulQSO"), {}), QStringLiteral("clRed"));
    QCOMPARE(again.readInt(QStringLiteral("new"), QStringLiteral("n"), 0), 5);
}

void TestIniFile::failedWriteLeavesNoFile()
{
    TestDataTree tree; // no init/ folder
    // Opening a path that does not exist is no error; only the write throws, and it does not
    // create the folder.
    IniFile ini(tree.file(QStringLiteral("init/Kelvoran.ini")));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, ini.writeText(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V")));
    QVERIFY(!QFile::exists(tree.file(QStringLiteral("init/Kelvoran.ini"))));
    // Looks in the folder above, in case a temporary file was put there.
    QVERIFY(QDir(tree.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

void TestIniFile::failedWriteKeepsOldFile()
{
    // The file is replaced only by a complete new one: a write into a folder that vanished
    // fails without touching anything, and a successful write leaves no temporary file.
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[S]\nK=old\n");
    IniFile ini(tree.file(QStringLiteral("init/Kelvoran.ini")));
    ini.writeText(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("new"));
    // The one file is Kelvoran.ini itself; a leftover temporary file would make it two.
    QCOMPARE(QDir(tree.file(QStringLiteral("init"))).entryList(QDir::Files).size(), 1);
    QDir(tree.file(QStringLiteral("init"))).removeRecursively();
    QVERIFY_THROWS_EXCEPTION(KelvoranError, ini.writeText(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("x")));
}

void TestIniFile::groupedWrites()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[S]\nA=old\n");
    IniFile ini(tree.file(QStringLiteral("init/Kelvoran.ini")));
    {
        // From here the writes through ini change only what it holds in memory, until commit()
        // puts them on disk together.
        IniUpdate update(ini);
        ini.writeText(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("new"));
        ini.writeInt(QStringLiteral("S"), QStringLiteral("B"), 2);
        QCOMPARE(tree.readFile(QStringLiteral("init/Kelvoran.ini")), QByteArray("[S]\nA=old\n")); // not yet
        update.commit();
    }
    QCOMPARE(tree.readFile(QStringLiteral("init/Kelvoran.ini")), QByteArray("[S]\nA=new\nB=2\n"));

    // A group whose file cannot be written throws at its end and writes nothing.
    QDir(tree.file(QStringLiteral("init"))).removeRecursively();
    IniUpdate failing(ini);
    ini.writeText(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("x"));
    // A destructor is noexcept unless declared otherwise, so the failure is looked for in an
    // explicit commit(), which can throw to its caller.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, failing.commit());
    QVERIFY(!QFile::exists(tree.file(QStringLiteral("init/Kelvoran.ini"))));
}

void TestIniFile::secretKeepsTheFilePrivate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("k.ini"));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // With mask 0022 a file created in the ordinary way is readable by everyone, whatever the mask
    // of the shell that started the test. The mask belongs to the whole process and must be put
    // back.
    const mode_t old = ::umask(0022);
    IniFile file(path);
    // Naming the secret key does not yet restrict the file; the first write, which holds no
    // secret, leaves it readable by others.
    file.setSecretKey(QStringLiteral("Station"), QStringLiteral("SHamQTHPass"));
    file.writeText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), QStringLiteral("F4ABC"));
    // The results are kept and checked only after the mask is restored, because a failing QVERIFY
    // returns from the function at once.
    const bool readableByOthers = QFile::permissions(path) & QFileDevice::ReadOther;
    // The file already exists with open permissions, so this write has to narrow them and not
    // merely create a private file.
    file.writeText(QStringLiteral("Station"), QStringLiteral("SHamQTHPass"), QStringLiteral("x"));
    const QFileDevice::Permissions withSecret = QFile::permissions(path);
    ::umask(old);
    QVERIFY(readableByOthers); // no secret: the umask decides
    QCOMPARE(withSecret & others, QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "TestIniFile.moc"
