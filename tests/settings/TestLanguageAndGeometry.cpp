/*
 * Checks the texts that follow the configured language, and the size and position of windows.
 * Completeness tests read the language files in the source data folder; the others set up a
 * TestDataTree with its own init/Kelvoran.ini, and the code under test finds that file without
 * being given a path, so the tree has to exist before the call. Stored geometry is read from an
 * IniFile and brought within size limits. First placement is worked out from rectangles alone, so
 * it needs no real screen.
 */
#include "common/TestDataTree.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/IniFile.h"
#include "settings/LanguageKeys.h"
#include "settings/OperatorError.h"
#include "settings/Settings.h"
#include "settings/WindowGeometry.h"

#include <QtTest>

class TestLanguageAndGeometry : public QObject {
    Q_OBJECT
private slots:
    void everyLanguageHasEveryKey_data();
    void everyLanguageHasEveryKey();
    void languagesHoldTheSameKeys();
    void errorsSpeakTheInterfaceLanguage();
    void languageCode();
    void captionsFallBack();
    void geometry_data();
    void geometry();
    void geometryRoundTrip();
    void firstPlacement_data();
    void firstPlacement();
};

void TestLanguageAndGeometry::everyLanguageHasEveryKey_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : {"FR", "EN", "DE", "FI"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

// An empty default makes an absent key and an empty value look the same, and both count as
// missing. The names are collected first, so one failure lists them all.
void TestLanguageAndGeometry::everyLanguageHasEveryKey()
{
    QFETCH(QString, code);
    const IniFile lang(TestDataTree::sourceDataDir() + QStringLiteral("lang/") + code + QStringLiteral("/lang.kvl"));
    QStringList missing;
    for (const LanguageSection &section : LanguageKeys::all())
        for (const QString &key : section.keys)
            if (lang.readText(section.name, key, QString()).isEmpty())
                missing << section.name + QLatin1Char('/') + key;
    // The statistics grids' row titles.
    const std::pair<const char *, std::pair<const char *, int>> grids[] = {
        {"StatsGen", {"SGQsoLigne", 7}}, {"StatsDxcc", {"SGDXCCLigne", 7}}, {"StatsLoc", {"SGLocLigne", 7}},
        {"StatsWAS", {"SGWASLigne", 7}}, {"StatsWAZITU", {"SGWAZITULigne", 13}}};
    // These titles are checked apart from LanguageKeys::all(): their key names are made from a
    // grid name and a row count, such as SGQsoLigne and 7.
    for (const auto &[section, grid] : grids)
        for (const QString &key : LanguageKeys::rowTitleKeys(QLatin1String(grid.first), grid.second))
            if (lang.readText(QLatin1String(section), key, QString()).isEmpty())
                missing << QLatin1String(section) + QLatin1Char('/') + key;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

// Section/key names of a language file as written, duplicates kept.
static QStringList keysAsWritten(const QString &code)
{
    // The file is split by hand because IniFile answers a lookup with the first of two duplicates
    // and ignores case, which would hide what is to be found here.
    QFile file(TestDataTree::sourceDataDir() + QStringLiteral("lang/") + code + QStringLiteral("/lang.kvl"));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot open ") + file.fileName()};
    QStringList keys;
    // Holds the header with its brackets, so an entry looks like "[Main]MenuIQuitter" and equal
    // keys in two sections stay distinct.
    QString section;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of a CRLF line.
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            section = line;
        else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
            keys << section + line.left(eq);
    }
    return keys;
}

// Every language has English's sections and keys, each once, and no others.
void TestLanguageAndGeometry::languagesHoldTheSameKeys()
{
    const QStringList english = keysAsWritten(QStringLiteral("EN"));
    // A set drops repeats, so equal sizes mean English has none. This must hold first, as English
    // is the measure for the others.
    QCOMPARE(QSet<QString>(english.begin(), english.end()).size(), english.size());
    for (const char *code : {"FR", "DE", "FI"}) {
        QStringList keys = keysAsWritten(QLatin1String(code));
        QStringList duplicates = keys;
        duplicates.removeDuplicates();
        QVERIFY2(duplicates.size() == keys.size(), code);
        // As sets, the files may list their keys in any order; the two differences name what is
        // missing and what is extra.
        const QSet<QString> have(keys.begin(), keys.end()), want(english.begin(), english.end());
        QVERIFY2(have == want, qPrintable(QLatin1String(code) + QStringLiteral(": missing ") +
                                          QStringList((want - have).values()).join(QLatin1Char(' ')) +
                                          QStringLiteral("; extra ") + QStringList((have - want).values()).join(QLatin1Char(' '))));
    }
}

// The operator reads an error in the interface's language; standard output gets the English text.
void TestLanguageAndGeometry::errorsSpeakTheInterfaceLanguage()
{
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=DE\n");
    // The path contains "%2" on purpose. Filling the places one after the other would put "full"
    // into the path too and give "/x/full"; both arguments must go in together.
    const OperatorError error =
        operatorError(QStringLiteral("FileCreate"), QStringLiteral("Cannot create \"%1\": %2"), {QStringLiteral("/x/%2"), QStringLiteral("full")});
    QCOMPARE(englishText(error), QStringLiteral("Cannot create \"/x/%2\": full"));
    // Only the English text was passed in, so the German one is looked up in the language file
    // when the message is asked for.
    QCOMPARE(error.message(), QStringLiteral("\"/x/%2\" kann nicht angelegt werden: full"));
}

void TestLanguageAndGeometry::languageCode()
{
    TestDataTree tree;
    QCOMPARE(LanguageCode(), QStringLiteral("FR")); // no file at all
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[generale]\nlang=EN\n");
    QCOMPARE(LanguageCode(), QStringLiteral("EN")); // read afresh, any case
    // A file without the Lang key gives the same default as no file.
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nProgName=x\n");
    QCOMPARE(LanguageCode(), QStringLiteral("FR"));
}

void TestLanguageAndGeometry::captionsFallBack()
{
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=EN\n");
    // The file has its own case for section and key; lower case must find them too.
    QCOMPARE(Captions(QStringLiteral("preference")).text(QStringLiteral("fencap")).isEmpty(), false);
    QVERIFY(Captions::languageFileProblem().isEmpty());
    // A code without a folder: the built-in French captions, the defaults a window names for the
    // rest, and the operator is told.
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=IT\n");
    const Captions macro(QStringLiteral("macro"));
    // With no file, no built-in caption and no default named, the text is empty.
    QCOMPARE(macro.text(QStringLiteral("BLogEnter")), QString());
    // The built-in caption "Macros" wins over the default "Macro"; the default counts only for a
    // key that is not built in, as in the next check.
    QCOMPARE(macro.text(QStringLiteral("FenCap"), QStringLiteral("Macro")), QStringLiteral("Macros"));
    QCOMPARE(macro.text(QStringLiteral("NoSuchKey"), QStringLiteral("Macro")), QStringLiteral("Macro"));
    QCOMPARE(Captions(QStringLiteral("Main")).text(QStringLiteral("MenuIQuitter")), QStringLiteral("Quitter"));
    QVERIFY(Captions::languageFileProblem().contains(tree.file(QStringLiteral("lang/IT/lang.kvl"))));
    // A file without some keys of the main window: those come built in.
    tree.writeFile(QStringLiteral("lang/IT/lang.kvl"), "[Main]\nMenuApplication=Applicazione\n");
    // The fallback works key by key: this caption comes from the file, the next one from the
    // built-in set.
    QCOMPARE(Captions(QStringLiteral("Main")).text(QStringLiteral("MenuApplication")), QStringLiteral("Applicazione"));
    QCOMPARE(Captions(QStringLiteral("Main")).text(QStringLiteral("MenuIQuitter")), QStringLiteral("Quitter"));
    // Once the file exists, the reported problem names the keys it lacks instead of its path.
    QVERIFY(Captions::languageFileProblem().contains(QStringLiteral("MenuIQuitter")));
    // The file read once is read again when it changes, also to the same size.
    const Captions before(QStringLiteral("Main"));
    // Applicazione, Applicazioni and Applicazionx have 12 letters each, so the size never gives
    // the change away, and writes this close together may share a coarse file time.
    tree.writeFile(QStringLiteral("lang/IT/lang.kvl"), "[Main]\nMenuApplication=Applicazioni\n");
    QCOMPARE(Captions(QStringLiteral("Main")).text(QStringLiteral("MenuApplication")), QStringLiteral("Applicazioni"));
    tree.writeFile(QStringLiteral("lang/IT/lang.kvl"), "[Main]\nMenuApplication=Applicazionx\n");
    QCOMPARE(Captions(QStringLiteral("Main")).text(QStringLiteral("MenuApplication")), QStringLiteral("Applicazionx"));
    QCOMPARE(before.text(QStringLiteral("MenuApplication")), QStringLiteral("Applicazione")); // what it was made with
    // A grid of one row yields no title keys, so the count passed is not the number of keys
    // returned.
    QCOMPARE(LanguageKeys::rowTitleKeys(QStringLiteral("SGQsoLigne"), 1), QStringList());
}

void TestLanguageAndGeometry::geometry_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<SizeLimits>("limits");
    QTest::addColumn<QRect>("expected");
    const QByteArray empty;
    // Without stored values a window sits at left 300, top 400 and measures 300 by 300; the limits
    // then act on the size only.
    QTest::newRow("first start, no limits") << empty << SizeLimits::none() << QRect(300, 400, 300, 300);
    QTest::newRow("first start, main window") << empty << SizeLimits::atLeast(1024, 150) << QRect(300, 400, 1024, 300);
    // The width 300 is under the limit of 318 and stays, while the height comes down from 300 to
    // 233.
    QTest::newRow("first start, macro window") << empty << SizeLimits::atMost(318, 233) << QRect(300, 400, 300, 233);
    QTest::newRow("first start, contact window") << empty << SizeLimits::fixed(260, 148) << QRect(300, 400, 260, 148);
    // Limits work both ways: width 900 comes down to 620 and height 200 goes up to 276. PL is the
    // x and PT the y, so the corner is (2, 1).
    QTest::newRow("WAZ window height range")
        << QByteArray("[StatsWazItu]\nPT=1\nPL=2\nPW=900\nPH=200\n") << SizeLimits{{620, 276}, {620, 299}}
        << QRect(2, 1, 620, 276);
    QTest::newRow("stored values, off screen kept")
        << QByteArray("[s]\nPT=-50\nPL=5000\nPW=640\nPH=480\n") << SizeLimits::none() << QRect(5000, -50, 640, 480);
    // Each value falls back on its own: PL=10 is kept, while the top becomes 400 and both sizes
    // 300.
    QTest::newRow("not a number gives the default")
        << QByteArray("[S]\nPT=abc\nPL=10\nPW=\nPH=12.5\n") << SizeLimits::none() << QRect(10, 400, 300, 300);
}

void TestLanguageAndGeometry::geometry()
{
    QFETCH(QByteArray, config);
    QFETCH(SizeLimits, limits);
    QFETCH(QRect, expected);
    IniFile ini;
    ini.parse(QString::fromUtf8(config));
    const QString section = config.contains("StatsWazItu") ? QStringLiteral("StatsWazItu") : QStringLiteral("S");
    QCOMPARE(readWindowGeometry(ini, section, QStringLiteral("P"), limits), expected);
}

void TestLanguageAndGeometry::geometryRoundTrip()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "");
    IniFile config = openConfig();
    writeWindowGeometry(config, QStringLiteral("macro"), QStringLiteral("AFenMacro"), QRect(12, 34, 250, 200));
    // A second openConfig() reads the file again, so the values must have reached the disk. The
    // section is asked for in another case, and 250 by 200 lies within the limits, so nothing is
    // cut.
    QCOMPARE(readWindowGeometry(openConfig(), QStringLiteral("MACRO"), QStringLiteral("AFenMacro"),
                                SizeLimits::atMost(318, 233)),
             QRect(12, 34, 250, 200));
}

void TestLanguageAndGeometry::firstPlacement_data()
{
    QTest::addColumn<QSize>("design");
    QTest::addColumn<SizeLimits>("limits");
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("expected");
    // The laptop screen begins at x 1600, which shows up any sum that takes a screen's corner to
    // be (0, 0).
    const QRect wide(0, 0, 1600, 1000), laptop(1600, 0, 1280, 800);
    // frame: 4 px sides and bottom, a 28 px title bar
    QTest::newRow("main window: top, centred") << QSize(1278, 150) << SizeLimits::atLeast(1024, 150) << QRect()
                                                << wide << QRect(157, 0, 1278, 150);
    // The frame has to fit as well, so 1280 - 8 leaves a width of 1272.
    QTest::newRow("main window wider than the screen") << QSize(1700, 150) << SizeLimits::none() << QRect() << laptop
                                                        << QRect(1600, 0, 1272, 150);
    QTest::newRow("right of the main window") << QSize(500, 400) << SizeLimits::none() << QRect(0, 0, 1000, 300)
                                               << wide << QRect(1000, 0, 500, 400);
    // On the right 1286 + 708 passes 1600, so the place below is taken: 332 + 532 = 864 fits in
    // 1000.
    QTest::newRow("below the main window") << QSize(700, 500) << SizeLimits::none() << QRect(0, 0, 1286, 332)
                                            << wide << QRect(0, 332, 700, 500);
    // Right and below are both too small; on the left 700 - 508 = 192, level with the main
    // window's top.
    QTest::newRow("left of the main window") << QSize(500, 600) << SizeLimits::none() << QRect(700, 300, 900, 500)
                                              << wide << QRect(192, 300, 500, 600);
    // Too large even for the empty screen, so the size is cut to 1280 - 8 by 800 - 32 and the
    // window starts at the screen's corner.
    QTest::newRow("no room beside: over it, on screen") << QSize(1278, 770) << SizeLimits::none()
                                                        << QRect(1600, 400, 1286, 332) << laptop
                                                        << QRect(1600, 0, 1272, 768);
    // No side has room, so the window is moved by 28 from the main window's corner in both
    // directions: (1700, 100) becomes (1728, 128).
    QTest::newRow("over it, a title bar lower") << QSize(600, 600) << SizeLimits::none() << QRect(1700, 100, 1000, 400)
                                                << laptop << QRect(1728, 128, 600, 600);
    // The limits apply before a place is sought: at 260 wide the frame ends at 1286 + 268 = 1554
    // and fits on the right, which 900 would not.
    QTest::newRow("within its limits") << QSize(900, 900) << SizeLimits::fixed(260, 148) << QRect(0, 0, 1286, 332)
                                       << wide << QRect(1286, 0, 260, 148);
}

void TestLanguageAndGeometry::firstPlacement()
{
    QFETCH(QSize, design);
    QFETCH(SizeLimits, limits);
    QFETCH(QRect, mainFrame);
    QFETCH(QRect, screen);
    QFETCH(QRect, expected);
    // The order is left, top, right, bottom, so a frame adds 8 to the width and 32 to the height.
    const QMargins frame(4, 28, 4, 4);
    const QRect placed = firstWindowPlacement(design, limits, mainFrame, screen, frame);
    QCOMPARE(placed, expected);
    // Holds for every row: the window with its frame lies wholly on the screen.
    QVERIFY(screen.contains(QRect(placed.topLeft(), placed.size().grownBy(frame))));
}

QTEST_GUILESS_MAIN(TestLanguageAndGeometry)
#include "TestLanguageAndGeometry.moc"
