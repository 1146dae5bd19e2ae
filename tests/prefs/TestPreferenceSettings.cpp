/*
 * Exercises loading, saving, resetting and station checking of the preferences without opening a
 * window. The tests that write use a Kelvoran.ini in their own TestDataTree: they load Values from
 * an IniFile, change fields, save, then open the path again to see what reached the file. Colours
 * travel apart from Values, through the shared ColorTexts instance, so a test that depends on them
 * sets them first. The station check itself needs no file and runs from a table of inputs.
 */
#include "common/TestDataTree.h"
#include "prefs/PreferenceSettings.h"
#include "settings/ColorTexts.h"
#include "settings/IniFile.h"
#include "settings/ShownModes.h"

#include <QtTest>

using namespace PreferenceSettings;

// QtTest runs the private slots as tests. A slot whose name ends in _data fills a table first, and
// its partner then runs once for each row.
class TestPreferenceSettings : public QObject {
    Q_OBJECT
private slots:
    void loadingDefaults();
    void loadingRules_data();
    void loadingRules();
    void saveWritesEveryKeyInOrder();
    void resetLeavesStationAndGeometry();
    void secondSaveOverwritesFirst();
    void stationCheck_data();
    void stationCheck();
    void stationSavedInTheFormCompared();
};

void TestPreferenceSettings::loadingDefaults()
{
    // An IniFile made without a path and never parsed holds no keys, so the values loaded from it
    // are purely the defaults.
    IniFile empty;
    const Values v = loadAll(empty);
    QCOMPARE(v.general.callsign, QString()); // the main window's own call: none until one is stored
    QCOMPARE(v.general.locator, QString()); // no locator yet: nothing made up in its place
    QCOMPARE(v.general.languageIndex, 0); // Lang missing: "Français"
    // Missing export flags do not share one default: index 0 starts on, index 2 starts off.
    QVERIFY(v.exportFlags.flags[0] && !v.exportFlags.flags[2]);
    QVERIFY(v.frequencies.bands[4]); // CB60m shows checked when missing...
    QVERIFY(!Bands[4].reset);        // ...but resets to unchecked
    QVERIFY(v.network.udp);
    QCOMPARE(v.network.address, QStringLiteral("127.0.0.1"));
    QCOMPARE(v.network.port, QStringLiteral("2237"));
}

void TestPreferenceSettings::loadingRules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("languageIndex");
    QTest::addColumn<bool>("exportDate");
    // IT is not a language the form can select, so the index is -1, not the 0 that a missing Lang
    // gives. Save relies on the difference: with -1 it leaves the stored Lang alone.
    QTest::newRow("Lang IT: no entry selected") << "[Generale]\nLang=IT\n" << -1 << true;
    // Section and key are in lower case here and still have to be found.
    QTest::newRow("Lang DE") << "[generale]\nlang=DE\n" << 2 << true;
    // A flag is not read as "anything but zero": 2 counts as unchecked, while 12 in the next row,
    // which starts with 1, counts as checked.
    QTest::newRow("export flag 2 shows unchecked") << "[LogADIF]\nQSO_DATE=2\n" << 0 << false;
    QTest::newRow("export flag 1x shows checked") << "[LogADIF]\nQSO_DATE=12\n" << 0 << true;
}

void TestPreferenceSettings::loadingRules()
{
    QFETCH(QString, file);
    QFETCH(int, languageIndex);
    QFETCH(bool, exportDate);
    IniFile ini;
    ini.parse(file);
    QCOMPARE(loadGeneral(ini).languageIndex, languageIndex);
    QCOMPARE(loadExport(ini).flags[0], exportDate);
}

void TestPreferenceSettings::saveWritesEveryKeyInOrder()
{
    TestDataTree tree;
    // The starting file holds a language the form cannot select, a window width that Save replaces
    // and a password that this half of Save must leave as it is. The checks at the end follow each
    // of them.
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   "[Generale]\nLang=IT\nProgName=Kelvoran\n[Application]\nAFenAlertW=1500\n"
                   "[Station]\nSHamQTHPass=secret\n");
    // ColorTexts is one instance for the whole process, so texts left by another test would
    // otherwise end up in this file.
    for (int i = 0; i < ColorKeyCount; ++i)
        ColorTexts::instance().setText(ColorKey(i), ColorTexts::resetValue(ColorKey(i)));
    // The colour is set in ColorTexts, not in the Values passed to save, yet it has to appear
    // under Apparence.
    ColorTexts::instance().setText(ColorKey::ECoulCQ, QStringLiteral("clLime"));

    IniFile config(tree.file(QStringLiteral("init/Kelvoran.ini")));
    Values v = loadAll(config);
    v.general.callsign = QStringLiteral("F4ABC");
    v.general.startup[2] = true; // LogOn
    // Loaded as every mode and band the windows know; an operator who never works JT9 unticks it.
    QCOMPARE(v.frequencies.shownModes, (QStringList{"JT65", "JT9", "FT8", "FT4"}));
    QCOMPARE(v.frequencies.shownBands.size(), 12);
    v.frequencies.shownModes.removeAll(QStringLiteral("JT9"));
    save(config, v);

    // Opened again from the path, so the checks see what is on disk and not what config still
    // holds in memory.
    const IniFile saved(tree.file(QStringLiteral("init/Kelvoran.ini")));
    QCOMPARE(saved.readText(QStringLiteral("Generale"), QStringLiteral("Lang"), {}), QStringLiteral("IT")); // untouched
    QCOMPARE(saved.readText(QStringLiteral("Apparence"), QStringLiteral("ECoulCQ"), {}), QStringLiteral("clLime"));
    // Save writes set window sizes: the stored width 1500 becomes 1024, and the height, absent
    // before, becomes 160.
    QCOMPARE(saved.readInt(QStringLiteral("Application"), QStringLiteral("AFenAlertW"), 0), 1024);
    QCOMPARE(saved.readInt(QStringLiteral("Application"), QStringLiteral("AFenAlertH"), 0), 160);
    QCOMPARE(saved.readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), {}), QStringLiteral("F4ABC"));
    QVERIFY(saved.readBool(QStringLiteral("Application"), QStringLiteral("LogOn"), false));
    // The starting file had no LogADIF section, so the count shows that unticked flags are written
    // as well as ticked ones.
    QCOMPARE(saved.keyNames(QStringLiteral("LogADIF")).size(), ExportFlagCount);
    // The list is joined with commas in its loaded order; taking JT9 out closes the gap without
    // moving the others.
    QCOMPARE(saved.readText(QStringLiteral("Affichage"), QStringLiteral("Modes"), {}), QStringLiteral("JT65,FT8,FT4"));
    QCOMPARE(ShownModes::modes(saved), (QStringList{"JT65", "FT8", "FT4"}));
    QCOMPARE(ShownModes::bands(saved), ShownModes::knownBands());
    QCOMPARE(saved.keyNames(QStringLiteral("Frequences")).first(), QStringLiteral("CB2190m"));
    QCOMPARE(saved.keyNames(QStringLiteral("Frequences")).last(), QStringLiteral("CB70cm"));
    QCOMPARE(saved.keyNames(QStringLiteral("Apparence")).size(), ColorKeyCount); // QSO keys in the same section
    // The password is not written by the file half of Save (it goes to the secret store).
    QCOMPARE(saved.readText(QStringLiteral("Station"), QStringLiteral("SHamQTHPass"), {}), QStringLiteral("secret"));
}

void TestPreferenceSettings::resetLeavesStationAndGeometry()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   "[Generale]\nLang=DE\nProgName=P\n[Station]\nSIndicatif=F4ABC\n[Application]\nAFenAlertW=1500\n"
                   "LogOn=1\n[Log]\nAFenLogT=5\n[LogADIF]\nFREQ=1\n");
    // Held and reset colours must differ here, or the checks could not tell a reset file from a
    // changed ColorTexts.
    ColorTexts::instance().setText(ColorKey::ECoulCQ, QStringLiteral("clLime"));
    IniFile config(tree.file(QStringLiteral("init/Kelvoran.ini")));
    writeResetValues(config);
    const IniFile reset(tree.file(QStringLiteral("init/Kelvoran.ini")));
    QCOMPARE(reset.readText(QStringLiteral("Generale"), QStringLiteral("Lang"), {}), QStringLiteral("FR"));
    QCOMPARE(reset.readText(QStringLiteral("Generale"), QStringLiteral("ProgName"), {}), QStringLiteral("P"));
    QCOMPARE(reset.readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), {}), QStringLiteral("F4ABC"));
    // Reset keeps the stored width of 1500, where a Save would have replaced it with 1024.
    QCOMPARE(reset.readInt(QStringLiteral("Application"), QStringLiteral("AFenAlertW"), 0), 1500);
    QCOMPARE(reset.readInt(QStringLiteral("Log"), QStringLiteral("AFenLogT"), 0), 5);
    // The fallback is true, so this passes only if reset wrote LogOn as off; a key that was merely
    // removed would fail.
    QVERIFY(!reset.readBool(QStringLiteral("Application"), QStringLiteral("LogOn"), true));
    QVERIFY(!loadExport(reset).flags[5]);
    QCOMPARE(reset.readText(QStringLiteral("Apparence"), QStringLiteral("ECoulCQ"), {}), QStringLiteral("$00009200"));
    QCOMPARE(ColorTexts::instance().text(ColorKey::ECoulCQ), QStringLiteral("clLime")); // held text unchanged
    // A reset file equals the delivered fresh configuration, key for key.
    const IniFile delivered(TestDataTree::sourceDataDir() + QStringLiteral("init/Kelvoran.ini"));
    // The walk follows the delivered file, so keys found only in the reset file are not compared.
    // The "<missing>" fallback keeps an absent key from passing as an empty one.
    for (const QString &section : delivered.sectionNames())
        for (const QString &key : delivered.keyNames(section))
            QCOMPARE(reset.readText(section, key, QStringLiteral("<missing>")), delivered.readText(section, key, {}));
}

void TestPreferenceSettings::secondSaveOverwritesFirst()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "");
    IniFile first(tree.file(QStringLiteral("init/Kelvoran.ini")));
    IniFile second(tree.file(QStringLiteral("init/Kelvoran.ini")));
    // Both sets of values are loaded before either is saved, as with two windows open on the same
    // file.
    Values a = loadAll(first), b = loadAll(second);
    a.general.callsign = QStringLiteral("F4AAA");
    b.general.callsign = QStringLiteral("F4BBB");
    save(first, a);
    // The second save goes through a freshly read IniFile but still carries the older values in b.
    // The last save wins: F4BBB replaces F4AAA, with no merging.
    IniFile reopened(tree.file(QStringLiteral("init/Kelvoran.ini")));
    save(reopened, b);
    QCOMPARE(IniFile(tree.file(QStringLiteral("init/Kelvoran.ini"))).readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), {}),
             QStringLiteral("F4BBB"));
}

void TestPreferenceSettings::stationCheck_data()
{
    QTest::addColumn<QString>("callsign");
    // The enum travels as an int, which QtTest can store and print without registering the type.
    QTest::addColumn<int>("fault"); // CallsignFault
    QTest::newRow("plain") << "F4XYZ" << int(CallsignFault::None);
    // Outer spaces and letter case are no fault; the save test below shows both being put right in
    // the file.
    QTest::newRow("lower case, spaces around") << " k1abc/p " << int(CallsignFault::None);
    QTest::newRow("portable") << "K1ABC/P" << int(CallsignFault::None);
    QTest::newRow("prefix") << "EA8/DL1ABC" << int(CallsignFault::None);
    QTest::newRow("digit first") << "3DA0XYZ" << int(CallsignFault::None);
    QTest::newRow("4U1ITU") << "4U1ITU" << int(CallsignFault::None);
    QTest::newRow("prefix and suffix") << "VP2V/K1ABC/MM" << int(CallsignFault::None);
    QTest::newRow("empty") << "" << int(CallsignFault::Empty);
    // Blanks alone count as Empty, not as Spaces, which is kept for white space between other
    // characters.
    QTest::newRow("blank") << "   " << int(CallsignFault::Empty);
    QTest::newRow("space inside") << "F4 XYZ" << int(CallsignFault::Spaces);
    QTest::newRow("tab inside") << "F4\tXYZ" << int(CallsignFault::Spaces);
    QTest::newRow("punctuation") << "F4XYZ!" << int(CallsignFault::Characters);
    QTest::newRow("input mask") << "XX##" << int(CallsignFault::Characters);
    // É is a letter, but it falls outside the characters accepted in a callsign.
    QTest::newRow("accented letter") << QString::fromUtf8("F4XÉZ") << int(CallsignFault::Characters);
    QTest::newRow("no digit") << "FXYZ" << int(CallsignFault::NoLetterOrDigit);
    QTest::newRow("no letter") << "1234" << int(CallsignFault::NoLetterOrDigit);
    // Split at the strokes this gives "F4XYZ", "" and "P"; the empty middle part is the fault.
    QTest::newRow("empty part") << "F4XYZ//P" << int(CallsignFault::Shape);
    QTest::newRow("leading stroke") << "/F4XYZ" << int(CallsignFault::Shape);
    // Three parts pass, as in VP2V/K1ABC/MM above; a fourth does not, even though F4XYZ is a sound
    // call.
    QTest::newRow("four parts") << "A/B1/C/F4XYZ" << int(CallsignFault::Shape);
    // The whole text has letters and digits, so it gets past NoLetterOrDigit, but neither part has
    // both.
    QTest::newRow("no part is a call") << "ABC/123" << int(CallsignFault::Shape);
    // This is 16 characters long; the longest callsign accepted in this table, VP2V/K1ABC/MM, has
    // 13.
    QTest::newRow("longer than the log holds") << "F4XYZABCDEFGHIJK" << int(CallsignFault::Shape);
}

void TestPreferenceSettings::stationCheck()
{
    QFETCH(QString, callsign);
    QFETCH(int, fault);
    General g;
    g.callsign = callsign;
    // A good locator keeps ok() dependent on the callsign alone.
    g.locator = QStringLiteral("JN18eu");
    QCOMPARE(int(checkStation(g).callsign), fault);
    QCOMPARE(checkStation(g).ok(), fault == int(CallsignFault::None));
    // The locator: Maidenhead, 4 or 6 characters, any letter case.
    g.callsign = QStringLiteral("F4XYZ");
    for (const char *good : {"JN18", "jn18EU", " JN18eu "}) {
        g.locator = QLatin1String(good);
        QVERIFY2(checkStation(g).ok(), good);
    }
    // Lengths 3, 5 and 8 are refused, the last although longer Maidenhead locators exist. SS18
    // fails because the first pair of letters runs from A to R.
    for (const char *bad : {"", "XX##", "XX##JN18EU", "JN18EUXX##JN18EU", "JN1", "JN18E", "SS18", "JN18eu12"}) {
        g.locator = QLatin1String(bad);
        QVERIFY2(checkStation(g).locatorFault && !checkStation(g).ok(), bad);
    }
}

// The saved station is in the form the rest of the program compares with, and the input mask
// an older save wrote is no locator.
void TestPreferenceSettings::stationSavedInTheFormCompared()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Station]\nSIndicatif=F4ABC\nSLocator=XX##\n");
    IniFile config(tree.file(QStringLiteral("init/Kelvoran.ini")));
    Values v = loadAll(config);
    QCOMPARE(v.general.locator, QString());
    v.general.callsign = QStringLiteral(" f4xyz/p ");
    v.general.locator = QStringLiteral("jn18EU ");
    save(config, v);
    const IniFile saved(tree.file(QStringLiteral("init/Kelvoran.ini")));
    // The callsign is trimmed and put in capitals. The locator keeps capitals for its first pair
    // and small letters for its last, so "jn18EU " becomes "JN18eu".
    QCOMPARE(saved.readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), {}), QStringLiteral("F4XYZ/P"));
    QCOMPARE(saved.readText(QStringLiteral("Station"), QStringLiteral("SLocator"), {}), QStringLiteral("JN18eu"));
}

// No widgets are used, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestPreferenceSettings)
#include "TestPreferenceSettings.moc"
