#include "common/TestDataTree.h"
#include "prefs/PreferenceSettings.h"
#include "settings/ColorTexts.h"
#include "settings/IniFile.h"

#include <QtTest>

using namespace PreferenceSettings;

class TestPreferenceSettings : public QObject {
    Q_OBJECT
private slots:
    void loadingDefaults();
    void loadingRules_data();
    void loadingRules();
    void saveWritesEveryKeyInOrder();
    void resetLeavesStationAndGeometry();
    void secondSaveOverwritesFirst();
};

void TestPreferenceSettings::loadingDefaults()
{
    IniFile empty;
    const Values v = loadAll(empty);
    QCOMPARE(v.general.callsign, QString()); // the main window's own call: none until one is stored
    QCOMPARE(v.general.locator, QStringLiteral("XX##"));
    QCOMPARE(v.general.languageIndex, 0); // Lang missing: "Français"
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
    QTest::newRow("Lang IT: no entry selected") << "[Generale]\nLang=IT\n" << -1 << true;
    QTest::newRow("Lang DE") << "[generale]\nlang=DE\n" << 2 << true;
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
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   "[Generale]\nLang=IT\nProgName=Kelvoran\n[Application]\nAFenAlertW=1500\n"
                   "[Station]\nSHamQTHPass=secret\n");
    for (int i = 0; i < ColorKeyCount; ++i)
        ColorTexts::instance().setText(ColorKey(i), ColorTexts::resetValue(ColorKey(i)));
    ColorTexts::instance().setText(ColorKey::ECoulCQ, QStringLiteral("clLime"));

    IniFile config(tree.file(QStringLiteral("init/Kelvoran.ini")));
    Values v = loadAll(config);
    v.general.callsign = QStringLiteral("F4ABC");
    v.general.startup[2] = true; // LogOn
    save(config, v);

    const IniFile saved(tree.file(QStringLiteral("init/Kelvoran.ini")));
    QCOMPARE(saved.readText(QStringLiteral("Generale"), QStringLiteral("Lang"), {}), QStringLiteral("IT")); // untouched
    QCOMPARE(saved.readText(QStringLiteral("Apparence"), QStringLiteral("ECoulCQ"), {}), QStringLiteral("clLime"));
    QCOMPARE(saved.readInt(QStringLiteral("Application"), QStringLiteral("AFenAlertW"), 0), 1024);
    QCOMPARE(saved.readInt(QStringLiteral("Application"), QStringLiteral("AFenAlertH"), 0), 160);
    QCOMPARE(saved.readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), {}), QStringLiteral("F4ABC"));
    QVERIFY(saved.readBool(QStringLiteral("Application"), QStringLiteral("LogOn"), false));
    QCOMPARE(saved.keyNames(QStringLiteral("LogADIF")).size(), ExportFlagCount);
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
    ColorTexts::instance().setText(ColorKey::ECoulCQ, QStringLiteral("clLime"));
    IniFile config(tree.file(QStringLiteral("init/Kelvoran.ini")));
    writeResetValues(config);
    const IniFile reset(tree.file(QStringLiteral("init/Kelvoran.ini")));
    QCOMPARE(reset.readText(QStringLiteral("Generale"), QStringLiteral("Lang"), {}), QStringLiteral("FR"));
    QCOMPARE(reset.readText(QStringLiteral("Generale"), QStringLiteral("ProgName"), {}), QStringLiteral("P"));
    QCOMPARE(reset.readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), {}), QStringLiteral("F4ABC"));
    QCOMPARE(reset.readInt(QStringLiteral("Application"), QStringLiteral("AFenAlertW"), 0), 1500);
    QCOMPARE(reset.readInt(QStringLiteral("Log"), QStringLiteral("AFenLogT"), 0), 5);
    QVERIFY(!reset.readBool(QStringLiteral("Application"), QStringLiteral("LogOn"), true));
    QVERIFY(!loadExport(reset).flags[5]);
    QCOMPARE(reset.readText(QStringLiteral("Apparence"), QStringLiteral("ECoulCQ"), {}), QStringLiteral("$00009200"));
    QCOMPARE(ColorTexts::instance().text(ColorKey::ECoulCQ), QStringLiteral("clLime")); // held text unchanged
    // A reset file equals the delivered fresh configuration, key for key.
    const IniFile delivered(TestDataTree::sourceDataDir() + QStringLiteral("init/Kelvoran.ini"));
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
    Values a = loadAll(first), b = loadAll(second);
    a.general.callsign = QStringLiteral("F4AAA");
    b.general.callsign = QStringLiteral("F4BBB");
    save(first, a);
    IniFile reopened(tree.file(QStringLiteral("init/Kelvoran.ini")));
    save(reopened, b);
    QCOMPARE(IniFile(tree.file(QStringLiteral("init/Kelvoran.ini"))).readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), {}),
             QStringLiteral("F4BBB"));
}

QTEST_GUILESS_MAIN(TestPreferenceSettings)
#include "TestPreferenceSettings.moc"
