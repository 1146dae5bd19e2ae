/*
 * Checks the texts behind the macro buttons without any window: how the "TU name 73" text is built
 * from a name, and how the fourteen texts travel between init/macro.ini and a MacroSet. Each file
 * test works in its own temporary tree, so the file and its folder exist only where the test
 * creates them.
 */
#include "common/TestDataTree.h"
#include "macro/MacroTexts.h"
#include "settings/KelvoranError.h"

#include <QtTest>

class TestMacroTexts : public QObject {
    Q_OBJECT
private slots:
    void tuName_data();
    void tuName();
    void loadAndSave();
    void saveFailsWithoutFolder();
};

// The name is its first word, cut to 7 bytes: "TU " and " 73" take 6, which makes 13 in all.
void TestMacroTexts::tuName_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("two names") << "Jean Pierre" << "TU Jean 73";
    QTest::newRow("long name") << "Johnathan" << "TU Johnath 73";
    QTest::newRow("short name") << "Bob" << "TU Bob 73";
    QTest::newRow("empty") << "" << "TU  73";
    QTest::newRow("not found") << "Callsign not found" << "TU FB QSO 73";
    QTest::newRow("blanks around") << " abcd-efghi " << "TU abcd-ef 73";
    QTest::newRow("case kept") << "jean" << "TU jean 73";
    // The é takes two bytes in UTF-8, so S, é, b, a, s and t already fill the 7.
    QTest::newRow("accents count as bytes") << "Sébastien" << "TU Sébast 73";
    // Six bytes are used before the é, whose two would make 8; it is dropped whole instead of
    // being split.
    QTest::newRow("no half letter") << "Abcdefé" << "TU Abcdef 73";
}

void TestMacroTexts::tuName()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QCOMPARE(macro::tuNameText(caption), text);
}

void TestMacroTexts::loadAndSave()
{
    TestDataTree tree;
    QCOMPARE(macro::loadMacros(), macro::MacroSet{}); // no file: fourteen empty texts
    // The section and key are written in another case on purpose, and the last text is too long to
    // send: loading must accept both and cut nothing.
    tree.writeFile(QStringLiteral("init/macro.ini"), "[Macro]\nbrig1=QRT\nBFREE12=THIS IS LONGER THAN 13\n");
    macro::MacroSet texts = macro::loadMacros();
    QCOMPARE(texts[0], QStringLiteral("QRT"));
    QCOMPARE(texts[13], QStringLiteral("THIS IS LONGER THAN 13"));
    texts.fill(QString());
    macro::saveMacros(texts);
    QCOMPARE(macro::loadMacros(), macro::MacroSet{});
    // A new file gets fourteen keys, in the order of the buttons.
    QFile::remove(tree.file(QStringLiteral("init/macro.ini")));
    macro::saveMacros(texts);
    const QString file = QString::fromUtf8(tree.readFile(QStringLiteral("init/macro.ini")));
    QStringList keys;
    for (const QString &line : file.split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('=')))
            keys << line.section(QLatin1Char('='), 0, 0).toUpper();
    QCOMPARE(keys, macro::macroKeys());
    QCOMPARE(keys.size(), 14);
}

void TestMacroTexts::saveFailsWithoutFolder()
{
    TestDataTree tree; // no "init" folder
    // Saving does not create the folder; the caller gets the error.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, macro::saveMacros(macro::MacroSet{}));
}

QTEST_GUILESS_MAIN(TestMacroTexts)
#include "TestMacroTexts.moc"
