#include "alert/BoardFakes.h"
#include "settings/Captions.h"

#include <QTest>

class TestTilePlan : public QObject {
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
    void sideEffects_data();
    void sideEffects();
    void layout();
    void countryFollowsLanguage();
    void failuresComeBeforeAnything_data();
    void failuresComeBeforeAnything();
    void regionlessEntityAsksNoStateCount();
};

void TestTilePlan::cells_data()
{
    QTest::addColumn<QString>("message"); // first, call, third
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("frequency"); // megahertz as the contact window shows it
    QTest::addColumn<QStringList>("expected");
    auto row = [](const char *name, const char *message, const char *mode, const char *frequency, QStringList expected) {
        QTest::newRow(name) << QString(message) << QString(mode) << QString(frequency) << expected;
    };
    row("CQ of a new station", "CQ Q5NEW JN05", "FT8", "14.074",
        {"call:Q5NEW:CQ/CQText", "region:BY:Decode/DecodeText", "QSL:QSL:Decode/OffText",
         "DXCC:DXCC:Decode/OffText", "REG:REG:Decode/OffText", "LOC:LOC:Locator/LocatorText",
         "Lotw:LoTW:Decode/OffText", "Eqsl:eQSL:Decode/OffText", "mode:FT8:Decode/yellow",
         "country:Germany:Decode/DecodeText", "20:20:Decode/OffText"});
    row("QRZ of a new station", "QRZ Q5NEW JN05", "FT8", "14.074", {"call:Q5NEW:CQ/CQText"});
    row("QRZ? of a new station", "QRZ? Q5NEW JN05", "FT8", "14.074", {"call:Q5NEW:CQ/CQText"});
    row("CQ of a station worked before", "CQ Q1ABC JN58", "FT8", "14.074",
        {"call:Q1ABC:B4/B4Text", "QSL:QSL:Decode/DecodeText", "LOC:LOC:Decode/OffText", "80:80:Decode/OffText",
         "40:40:Bande/BandeText", "30:30:Decode/OffText", "20:20:Bande/BandeText", "10:10:Decode/OffText"});
    row("worked before calls me", "Q9ME Q1ABC R-07", "FT8", "14.074",
        {"call:Q1ABC:Connect/ConnectText", "LOC:LOC:Decode/OffText"});
    row("new station calls me", "Q9ME Q5NEW JN05", "FT8", "14.074", {"call:Q5NEW:Connect/ConnectText"});
    row("new station calls another", "Q7OTH Q5NEW -12", "FT8", "14.074", {"call:Q5NEW:Decode/DecodeText"});
    // No entity record: the tile of a station calling the operator says so and asks nothing that
    // needs an entity (new entity, region).
    row("unknown prefix calls me", "Q9ME Q0XYZ JN05", "FT8", "14.074",
        {"call:Q0XYZ:Connect/ConnectText", "country:%unknown:Decode/DecodeText", "DXCC:DXCC:Decode/OffText",
         "REG:REG:Decode/OffText", "region:-:Decode/DecodeText", "LOC:LOC:Locator/LocatorText",
         "Lotw:LoTW:Decode/OffText", "20:20:Decode/OffText"});
    row("worked station calls another", "Q7OTH Q1ABC -12", "FT8", "14.074", {"call:Q1ABC:B4/B4Text"});
    row("other mode is new", "CQ Q1ABC JN58", "JT65", "14.074",
        {"call:Q1ABC:CQ/CQText", "QSL:QSL:Decode/OffText", "mode:JT65:Decode/yellow", "20:20:Decode/OffText",
         "10:10:Bande/BandeText", "LOC:LOC:Locator/LocatorText", "REG:REG:State/StateText",
         "DXCC:DXCC:Dxcc/DxccText"});
    row("other band is new", "CQ Q1ABC JN58", "FT8", "7.074",
        {"call:Q1ABC:B4/B4Text", "QSL:QSL:Decode/OffText", "DXCC:DXCC:Dxcc/DxccText"});
    row("out-of-band frequency counts as new, band row stays", "CQ Q1ABC JN58", "FT8", "29.600",
        {"call:Q1ABC:CQ/CQText", "40:40:Bande/BandeText", "20:20:Bande/BandeText"});
    row("US state worked", "CQ Q3USA CM87", "FT8", "14.074",
        {"region:CA:Decode/DecodeText", "REG:STATE:Decode/OffText", "DXCC:DXCC:Decode/OffText",
         "Lotw:LoTW:Decode/DecodeText", "Eqsl:eQSL:Decode/OffText", "LOC:LOC:Decode/OffText",
         "country:United States:Decode/DecodeText"});
    row("US state needed", "CQ Q3NEW DM26", "FT8", "14.074",
        {"region:NV:Decode/DecodeText", "REG:STATE:State/StateText", "Lotw:LoTW:Decode/OffText"});
    row("Hawaii uses the state", "CQ Q6HAW BL11", "FT8", "14.074",
        {"region:HI:Decode/DecodeText", "REG:STATE:State/StateText", "DXCC:DXCC:Dxcc/DxccText"});
    row("France without region code", "CQ Q4FRA JN18", "FT8", "14.074",
        {"region:75:Decode/DecodeText", "REG:DEPT:State/StateText", "Eqsl:eQSL:Decode/DecodeText"});
    row("entity without regions", "CQ Q2JPN PM95", "FT8", "14.074",
        {"region:-:Decode/DecodeText", "REG:REG:Decode/OffText", "DXCC:DXCC:Dxcc/DxccText",
         "LOC:LOC:Decode/OffText", "country:Japan:Decode/DecodeText"});
    row("RR73 leaves the locator text alone", "Q9ME Q1ABC RR73", "FT8", "14.074",
        {"call:Q1ABC:Connect/ConnectText", "LOC:LOC:Decode/default"});
    row("report holds no locator", "Q7OTH Q5NEW R+05", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    row("73 holds no locator", "Q7OTH Q5NEW 73", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    // The square asked is the locator's first four characters, in the log's letter case.
    row("a longer locator asks its square", "CQ Q5NEW JN58AB", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    row("a locator in lower case asks its square", "CQ Q5NEW jn58", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    row("a new square in lower case is new", "CQ Q5NEW jn05ab", "FT8", "14.074", {"LOC:LOC:Locator/LocatorText"});
    // Texts that hold a locator's letters but are none ask nothing.
    row("no third word", "CQ Q5NEW", "FT8", "14.074", {"LOC:LOC:Decode/OffText", "call:Q5NEW:CQ/CQText"});
    row("the whole text as third word", "CQ Q5NEW CQ DX Q5NEW", "FT8", "14.074",
        {"LOC:LOC:Decode/OffText", "call:Q5NEW:CQ/CQText"});
    row("locator inside a longer word", "CQ Q5NEW XJN05", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    row("locator too long", "CQ Q5NEW JN05ABC", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    row("field letters beyond R", "CQ Q5NEW ZZ05", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
}

void TestTilePlan::cells()
{
    QFETCH(QString, message);
    QFETCH(QString, mode);
    QFETCH(QString, frequency);
    QFETCH(QStringList, expected);
    FakeReference reference;
    FakeCounts counts;
    counts.log = fixtureLog();
    TilePlanner planner(reference, counts);
    const ColorTexts colors = distinctColors();
    const QStringList words = message.split(' ');
    const QString third = words.mid(2).join(' ');
    const TilePlan plan = planner.plan(words[0], words[1], mode, third,
                                       {quint64(qRound64(frequency.toDouble() * 1e6)), "EN", "Q9ME"}, colors);
    QCOMPARE(plan.cells.size(), size_t(18));
    // The country cell of an unknown entity says so in the interface language.
    const QString unknown = Captions(QStringLiteral("Board")).text(QStringLiteral("TileUnknownEntity"));
    QVERIFY(!unknown.isEmpty());
    for (QString line : expected) {
        line.replace(QStringLiteral("%unknown"), unknown);
        const QString name = line.section(':', 0, 0);
        QCOMPARE(describe(plan.cell(name), colors), line);
    }
    // Every colour text is also the colour the cell will be drawn with.
    for (const TileCell &cell : plan.cells) {
        QCOMPARE(cell.background.rgb(), TextToColor(cell.backgroundText).rgb());
        QCOMPARE(cell.text.isValid(), !cell.textText.isEmpty());
    }
    QVERIFY(counts.asked.size() <= 13);
}

void TestTilePlan::sideEffects_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("third");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("heard"); // the locator appended
    QTest::addColumn<bool>("answer");
    QTest::newRow("CQ new") << "CQ" << "Q5NEW" << "JN05" << true << "JN05" << false;
    QTest::newRow("QRZ new") << "QRZ" << "Q5NEW" << "JN05" << true << "JN05" << false;
    QTest::newRow("CQ worked") << "CQ" << "Q1ABC" << "JN05" << false << "" << false;
    QTest::newRow("to me worked") << "Q9ME" << "Q1ABC" << "JN05" << false << "" << true;
    QTest::newRow("to me new") << "Q9ME" << "Q5NEW" << "JN05" << false << "" << true;
    QTest::newRow("to another") << "Q7OTH" << "Q5NEW" << "JN05" << false << "" << false;
    QTest::newRow("lower-case CQ is another station") << "cq" << "Q5NEW" << "JN05" << false << "" << false;
    // Only a locator is heard, in the log's form.
    QTest::newRow("CQ new, six characters") << "CQ" << "Q5NEW" << "jn05AB" << true << "JN05ab" << false;
    QTest::newRow("CQ new without locator") << "CQ" << "Q5NEW" << "" << false << "" << false;
    QTest::newRow("CQ new, the whole text") << "CQ" << "Q5NEW" << "CQ DX Q5NEW" << false << "" << false;
    QTest::newRow("CQ new, RR73") << "CQ" << "Q5NEW" << "RR73" << false << "" << false;
    QTest::newRow("CQ new, a report") << "CQ" << "Q5NEW" << "R-10" << false << "" << false;
    QTest::newRow("CQ new, a word holding a locator") << "CQ" << "Q5NEW" << "JN05X" << false << "" << false;
}

void TestTilePlan::sideEffects()
{
    QFETCH(QString, first);
    QFETCH(QString, call);
    QFETCH(QString, third);
    FakeReference reference;
    FakeCounts counts;
    counts.log = fixtureLog();
    TilePlanner planner(reference, counts);
    const TilePlan plan = planner.plan(first, call, "FT8", third, {14074000, "EN", "Q9ME"}, distinctColors());
    QTEST(plan.appendHeardLocator, "append");
    if (plan.appendHeardLocator)
        QTEST(plan.heardLocator, "heard");
    QTEST(plan.answerToMe, "answer");
    QCOMPARE(plan.call, call);
    QCOMPARE(plan.third, third);
    QCOMPARE(plan.band, QStringLiteral("20m"));
    // The square asked of the log is the locator's, or none.
    QCOMPARE(counts.asked.contains("square GRIDSQUARE"), third == "JN05" || third == "jn05AB");
}

void TestTilePlan::layout()
{
    FakeReference reference;
    FakeCounts counts;
    TilePlanner planner(reference, counts);
    const TilePlan plan = planner.plan("CQ", "Q5NEW", "FT8", "JN05", {14074000, "EN", "Q9ME"}, distinctColors());
    QStringList got;
    for (const TileCell &c : plan.cells)
        got << QStringLiteral("%1 %2,%3 %4x%5 %6%7")
                   .arg(c.name)
                   .arg(c.geometry.top())
                   .arg(c.geometry.left())
                   .arg(c.geometry.width())
                   .arg(c.geometry.height())
                   .arg(c.pointSize)
                   .arg(c.bold ? "b" : "");
    const QStringList expected{
        "call 1,1 84x19 9b",   "region 1,86 36x19 9", "QSL 21,1 30x19 7b",   "DXCC 21,32 29x19 7b",
        "REG 21,62 29x19 7b",  "LOC 21,92 30x19 7b",  "Lotw 41,1 40x19 7b",  "Eqsl 41,42 40x19 7b",
        "mode 41,83 39x19 7b", "country 61,1 121x19 8b", "80 81,1 16x18 7",  "40 81,16 16x18 7",
        "30 81,31 16x18 7",    "20 81,46 16x18 7",    "17 81,61 16x18 7",    "15 81,76 16x18 7",
        "12 81,91 16x18 7",    "10 81,106 16x18 7"};
    QCOMPARE(got, expected);
}

void TestTilePlan::countryFollowsLanguage()
{
    FakeReference reference;
    FakeCounts counts;
    TilePlanner planner(reference, counts);
    const ColorTexts colors = distinctColors();
    auto country = [&](const char *call, const char *language) {
        return planner.plan("CQ", call, "FT8", "JN05", {14074000, language, "Q9ME"}, colors).cell("country").caption;
    };
    QCOMPARE(country("Q3USA", "IT"), QString()); // empty at start for other languages
    QCOMPARE(country("Q1ABC", "FR"), QStringLiteral("Allemagne"));
    QCOMPARE(country("Q1ABC", "EN"), QStringLiteral("Germany"));
    QCOMPARE(country("Q3USA", "DE"), QStringLiteral("United States"));
    QCOMPARE(country("Q3USA", "FI"), QStringLiteral("United States"));
    QCOMPARE(country("Q2JPN", "IT"), QStringLiteral("United States")); // kept from the last decode
    QCOMPARE(planner.currentEntity().dxcc, QStringLiteral("339"));
    QCOMPARE(planner.currentEntity().fields3to8, (QStringList{"-", "25", "45", "AS", "-", "-"}));
    QCOMPARE(country("Q4FRA", "fr"), QStringLiteral("United States")); // language codes are exact
}

void TestTilePlan::failuresComeBeforeAnything_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("badColor"); // -1: none
    QTest::addColumn<bool>("countsFail");
    QTest::addColumn<bool>("entityKept"); // the current entity is untouched by the failure
    QTest::newRow("no entity record") << "Q0XYZ" << -1 << false << true;
    QTest::newRow("short entity record") << "Q8ABC" << -1 << false << true;
    QTest::newRow("colour text that does not convert") << "Q5NEW" << int(ColorKey::ECoulLocatorText) << false << false;
    QTest::newRow("database error") << "Q5NEW" << -1 << true << false;
}

void TestTilePlan::failuresComeBeforeAnything()
{
    QFETCH(QString, call);
    QFETCH(int, badColor);
    QFETCH(bool, countsFail);
    QFETCH(bool, entityKept);
    FakeReference reference;
    FakeCounts counts;
    TilePlanner planner(reference, counts);
    ColorTexts colors = distinctColors();
    planner.plan("CQ", "Q3USA", "FT8", "DM13", {14074000, "EN", "Q9ME"}, colors);
    if (badColor >= 0)
        colors.setText(ColorKey(badColor), "clNoSuchColour");
    counts.failing = countsFail;
    QVERIFY_THROWS_EXCEPTION(KelvoranError,
                             planner.plan("CQ", call, "FT8", "JN05", {14074000, "EN", "Q9ME"}, colors));
    if (entityKept)
        QCOMPARE(planner.currentEntity().dxcc, QStringLiteral("291"));
}

void TestTilePlan::regionlessEntityAsksNoStateCount()
{
    FakeReference reference;
    FakeCounts counts;
    TilePlanner planner(reference, counts);
    planner.plan("CQ", "Q2JPN", "FT8", "RR73", {14074000, "EN", "Q9ME"}, distinctColors());
    QVERIFY(!counts.asked.contains("worked STATE"));
    QVERIFY(!counts.asked.contains("square GRIDSQUARE"));
    QCOMPARE(counts.asked.size(), 11); // call, QSL, DXCC and the eight bands
    counts.asked.clear();
    planner.plan("CQ", "Q1ABC", "FT8", "JN58", {14074000, "EN", "Q9ME"}, distinctColors());
    QCOMPARE(counts.asked.size(), 13);
}

QTEST_GUILESS_MAIN(TestTilePlan)
#include "TestTilePlan.moc"
