/*
 * Checks TilePlanner alone, with FakeReference and FakeCounts in place of the look-ups and the
 * log. The tests call plan() with the words of a decode, a context of frequency in hertz, language
 * and own call, and a set of colours, then read cells, flags and geometry from the TilePlan.
 * FakeCounts notes the questions it is asked, so the tests can also check which ones are left out.
 * A planner carries its current entity, country caption and shown bands from one call to the next,
 * so the order of calls matters wherever a test plans more than once.
 */
#include "alert/BoardFakes.h"
#include "settings/Captions.h"
#include "settings/ShownModes.h"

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
    void bandRowFollowsShownBands_data();
    void bandRowFollowsShownBands();
};

void TestTilePlan::cells_data()
{
    QTest::addColumn<QString>("message"); // first, call, third
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("frequency"); // megahertz as the contact window shows it
    // Each line reads name:caption:background/text. A row lists just the cells it is about, and
    // cells left out are not compared.
    QTest::addColumn<QStringList>("expected");
    auto row = [](const char *name, const char *message, const char *mode, const char *frequency, QStringList expected) {
        QTest::newRow(name) << QString(message) << QString(mode) << QString(frequency) << expected;
    };
    // The call is new, but its entity and region count as worked on 20 m in FT8, so DXCC and REG
    // stay off. The square JN05 is not in the log and lights LOC.
    row("CQ of a new station", "CQ Q5NEW JN05", "FT8", "14.074",
        {"call:Q5NEW:CQ/CQText", "region:BY:Decode/DecodeText", "QSL:QSL:Decode/OffText",
         "DXCC:DXCC:Decode/OffText", "REG:REG:Decode/OffText", "LOC:LOC:Locator/LocatorText",
         "Lotw:LoTW:Decode/OffText", "Eqsl:eQSL:Decode/OffText", "mode:FT8:Decode/yellow",
         "country:Germany:Decode/DecodeText", "20:20:Decode/OffText"});
    row("QRZ of a new station", "QRZ Q5NEW JN05", "FT8", "14.074", {"call:Q5NEW:CQ/CQText"});
    row("QRZ? of a new station", "QRZ? Q5NEW JN05", "FT8", "14.074", {"call:Q5NEW:CQ/CQText"});
    // A station worked before shows B4 even when it calls CQ. The band row lights 40 and 20, the
    // bands of its FT8 contacts, whatever band the decode is on.
    row("CQ of a station worked before", "CQ Q1ABC JN58", "FT8", "14.074",
        {"call:Q1ABC:B4/B4Text", "QSL:QSL:Decode/DecodeText", "LOC:LOC:Decode/OffText", "80:80:Decode/OffText",
         "40:40:Bande/BandeText", "30:30:Decode/OffText", "20:20:Bande/BandeText", "10:10:Decode/OffText"});
    // Being called by the station outranks B4. R-07 is a report, so LOC stays off without a
    // question to the log.
    row("worked before calls me", "Q9ME Q1ABC R-07", "FT8", "14.074",
        {"call:Q1ABC:Connect/ConnectText", "LOC:LOC:Decode/OffText"});
    row("new station calls me", "Q9ME Q5NEW JN05", "FT8", "14.074", {"call:Q5NEW:Connect/ConnectText"});
    // A new call is marked only when it calls CQ or QRZ or answers the operator; talking to
    // another station it keeps the plain decode colours.
    row("new station calls another", "Q7OTH Q5NEW -12", "FT8", "14.074", {"call:Q5NEW:Decode/DecodeText"});
    // No entity record: the tile of a station calling the operator says so and asks nothing that
    // needs an entity (new entity, region).
    row("unknown prefix calls me", "Q9ME Q0XYZ JN05", "FT8", "14.074",
        {"call:Q0XYZ:Connect/ConnectText", "country:%unknown:Decode/DecodeText", "DXCC:DXCC:Decode/OffText",
         "REG:REG:Decode/OffText", "region:-:Decode/DecodeText", "LOC:LOC:Locator/LocatorText",
         "Lotw:LoTW:Decode/OffText", "20:20:Decode/OffText"});
    row("worked station calls another", "Q7OTH Q1ABC -12", "FT8", "14.074", {"call:Q1ABC:B4/B4Text"});
    // The log is asked per mode. Q1ABC has its JT65 contact on 10 m, so on 20 m in JT65 the call,
    // entity, region and square are all new again, and the band row lights 10 instead of 20.
    row("other mode is new", "CQ Q1ABC JN58", "JT65", "14.074",
        {"call:Q1ABC:CQ/CQText", "QSL:QSL:Decode/OffText", "mode:JT65:Decode/yellow", "20:20:Decode/OffText",
         "10:10:Bande/BandeText", "LOC:LOC:Locator/LocatorText", "REG:REG:State/StateText",
         "DXCC:DXCC:Dxcc/DxccText"});
    // Call, entity and confirmation are separate questions: on 40 m the call is found, while the
    // entity still counts as needed and no QSL is shown.
    row("other band is new", "CQ Q1ABC JN58", "FT8", "7.074",
        {"call:Q1ABC:B4/B4Text", "QSL:QSL:Decode/OffText", "DXCC:DXCC:Dxcc/DxccText"});
    // The call is asked on the band of the frequency, and none is found here, so it counts as new.
    // The band row asks with its own band names and does not depend on the frequency.
    row("out-of-band frequency counts as new, band row stays", "CQ Q1ABC JN58", "FT8", "29.600",
        {"call:Q1ABC:CQ/CQText", "40:40:Bande/BandeText", "20:20:Bande/BandeText"});
    row("US state worked", "CQ Q3USA CM87", "FT8", "14.074",
        {"region:CA:Decode/DecodeText", "REG:STATE:Decode/OffText", "DXCC:DXCC:Decode/OffText",
         "Lotw:LoTW:Decode/DecodeText", "Eqsl:eQSL:Decode/OffText", "LOC:LOC:Decode/OffText",
         "country:United States:Decode/DecodeText"});
    // The region shown is the state from the callsign data, and the caption of REG turns to STATE
    // for a US entity. NV is not in the log, so it is lit.
    row("US state needed", "CQ Q3NEW DM26", "FT8", "14.074",
        {"region:NV:Decode/DecodeText", "REG:STATE:State/StateText", "Lotw:LoTW:Decode/OffText"});
    // Hawaii is an entity of its own, so DXCC can be lit too, but its region is still handled as a
    // US state.
    row("Hawaii uses the state", "CQ Q6HAW BL11", "FT8", "14.074",
        {"region:HI:Decode/DecodeText", "REG:STATE:State/StateText", "DXCC:DXCC:Dxcc/DxccText"});
    row("France without region code", "CQ Q4FRA JN18", "FT8", "14.074",
        {"region:75:Decode/DecodeText", "REG:DEPT:State/StateText", "Eqsl:eQSL:Decode/DecodeText"});
    // Without a region there is nothing to need: REG stays off even though the entity itself is
    // new.
    row("entity without regions", "CQ Q2JPN PM95", "FT8", "14.074",
        {"region:-:Decode/DecodeText", "REG:REG:Decode/OffText", "DXCC:DXCC:Dxcc/DxccText",
         "LOC:LOC:Decode/OffText", "country:Japan:Decode/DecodeText"});
    // RR73 has the shape of a locator, two letters up to R and two digits, so it has to be singled
    // out. The LOC text then gets no colour of its own.
    row("RR73 leaves the locator text alone", "Q9ME Q1ABC RR73", "FT8", "14.074",
        {"call:Q1ABC:Connect/ConnectText", "LOC:LOC:Decode/default"});
    row("report holds no locator", "Q7OTH Q5NEW R+05", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    row("73 holds no locator", "Q7OTH Q5NEW 73", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    // The square asked is the locator's first four characters, in the log's letter case.
    row("a longer locator asks its square", "CQ Q5NEW JN58AB", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    row("a locator in lower case asks its square", "CQ Q5NEW jn58", "FT8", "14.074", {"LOC:LOC:Decode/OffText"});
    // JN58 is worked and JN05 is not. A rejected text would give OffText as well, so this lit row
    // is what proves that lower case really reaches the log question.
    row("a new square in lower case is new", "CQ Q5NEW jn05ab", "FT8", "14.074", {"LOC:LOC:Locator/LocatorText"});
    // Texts that hold a locator's letters but are none ask nothing.
    row("no third word", "CQ Q5NEW", "FT8", "14.074", {"LOC:LOC:Decode/OffText", "call:Q5NEW:CQ/CQText"});
    // Everything after the second word becomes the third argument, here "CQ DX Q5NEW". It is not a
    // locator as a whole, so no part of it is taken for one.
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
    // Megahertz text becomes whole hertz. Rounding matters because a product a hair below 14074000
    // would otherwise be cut to 14073999.
    const TilePlan plan = planner.plan(words[0], words[1], mode, third,
                                       {quint64(qRound64(frequency.toDouble() * 1e6)), "EN", "Q9ME"}, colors);
    // Ten cells above the band row and eight bands. The number holds for a station without an
    // entity record too.
    QCOMPARE(plan.cells.size(), size_t(18));
    // The country cell of an unknown entity says so in the interface language.
    const QString unknown = Captions(QStringLiteral("Board")).text(QStringLiteral("TileUnknownEntity"));
    // An empty caption would let the unknown-entity row pass with a blank country cell.
    QVERIFY(!unknown.isEmpty());
    // Taken by value, because the %unknown mark is replaced in the line itself.
    for (QString line : expected) {
        line.replace(QStringLiteral("%unknown"), unknown);
        const QString name = line.section(':', 0, 0);
        QCOMPARE(describe(plan.cell(name), colors), line);
    }
    // Every colour text is also the colour the cell will be drawn with.
    for (const TileCell &cell : plan.cells) {
        QCOMPARE(cell.background.rgb(), TextToColor(cell.backgroundText).rgb());
        // A cell may have no text colour, as LOC for RR73; its QColor must then be invalid rather
        // than some chosen colour.
        QCOMPARE(cell.text.isValid(), !cell.textText.isEmpty());
    }
    // At most one question each for call, QSL, DXCC, region and square, and eight for the band
    // row: 5 + 8 = 13.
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
    // A locator is appended only for a CQ or QRZ from a station not worked before. An answer is
    // due whenever the first word is the operator's call, worked or not.
    QTest::newRow("CQ new") << "CQ" << "Q5NEW" << "JN05" << true << "JN05" << false;
    QTest::newRow("QRZ new") << "QRZ" << "Q5NEW" << "JN05" << true << "JN05" << false;
    QTest::newRow("CQ worked") << "CQ" << "Q1ABC" << "JN05" << false << "" << false;
    QTest::newRow("to me worked") << "Q9ME" << "Q1ABC" << "JN05" << false << "" << true;
    QTest::newRow("to me new") << "Q9ME" << "Q5NEW" << "JN05" << false << "" << true;
    QTest::newRow("to another") << "Q7OTH" << "Q5NEW" << "JN05" << false << "" << false;
    // The first word is compared with its letter case, so "cq" counts as some other station's
    // call.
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
    // The heard locator is compared only when it is to be appended; its value in the other rows is
    // left open.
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
    // The order is top,left and then width x height, point size and "b" for bold. In the upper
    // rows one free pixel parts the cells: QSL covers 1 to 30 and DXCC starts at 32. In the band
    // row neighbours share a pixel instead: 80 covers 1 to 16 and 40 starts at 16.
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
    // All calls go through one planner, because the caption kept from the call before is part of
    // what is tested.
    auto country = [&](const char *call, const char *language) {
        return planner.plan("CQ", call, "FT8", "JN05", {14074000, language, "Q9ME"}, colors).cell("country").caption;
    };
    QCOMPARE(country("Q3USA", "IT"), QString()); // empty at start for other languages
    QCOMPARE(country("Q1ABC", "FR"), QStringLiteral("Allemagne"));
    QCOMPARE(country("Q1ABC", "EN"), QStringLiteral("Germany"));
    // FR takes the first name of the record; EN, DE and FI take the second. Any other code tried
    // here leaves the caption as it was.
    QCOMPARE(country("Q3USA", "DE"), QStringLiteral("United States"));
    QCOMPARE(country("Q3USA", "FI"), QStringLiteral("United States"));
    QCOMPARE(country("Q2JPN", "IT"), QStringLiteral("United States")); // kept from the last decode
    // Only the caption is kept: the entity itself has moved on to Japan, 339, although the cell
    // still says United States.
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
    // The same call yields a tile when it calls the operator, as in cells_data(). Here it calls
    // CQ, and a missing record is an error.
    QTest::newRow("no entity record") << "Q0XYZ" << -1 << false << true;
    QTest::newRow("short entity record") << "Q8ABC" << -1 << false << true;
    // The colours and the log come into play after the entity look-up, so these last two rows make
    // no claim about which entity is current.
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
    // A plan that succeeds sets the current entity to 291. The faults are put in only afterwards,
    // so the second plan() alone meets them.
    planner.plan("CQ", "Q3USA", "FT8", "DM13", {14074000, "EN", "Q9ME"}, colors);
    if (badColor >= 0)
        colors.setText(ColorKey(badColor), "clNoSuchColour");
    counts.failing = countsFail;
    // Whatever the cause, plan() must throw and hand back no half-filled tile.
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
    // Japan has no region and RR73 is no locator, so the state and square questions both drop out:
    // 13 - 2 = 11.
    planner.plan("CQ", "Q2JPN", "FT8", "RR73", {14074000, "EN", "Q9ME"}, distinctColors());
    QVERIFY(!counts.asked.contains("worked STATE"));
    QVERIFY(!counts.asked.contains("square GRIDSQUARE"));
    QCOMPARE(counts.asked.size(), 11); // call, QSL, DXCC and the eight bands
    // The list grows over calls, so it is emptied before the second count. Germany with JN58 asks
    // all thirteen.
    counts.asked.clear();
    planner.plan("CQ", "Q1ABC", "FT8", "JN58", {14074000, "EN", "Q9ME"}, distinctColors());
    QCOMPARE(counts.asked.size(), 13);
}

void TestTilePlan::bandRowFollowsShownBands_data()
{
    // Q1ABC is worked in FT8 on 40 m and 20 m (and in JT65 on 10 m).
    QTest::addColumn<QString>("setting"); // [Affichage] Bandes
    QTest::addColumn<QStringList>("row"); // "band left width", lit or not
    // 160m, 60m, 6m and 2m have no place in this row and are passed over. Eight cells step by 120
    // / 8 = 15 pixels and are one pixel wider than the step, 16.
    QTest::newRow("every band, the default setting")
        << "160m,80m,60m,40m,30m,20m,17m,15m,12m,10m,6m,2m"
        << QStringList{"80 1 16 off", "40 16 16 lit", "30 31 16 off", "20 46 16 lit",
                       "17 61 16 off", "15 76 16 off", "12 91 16 off", "10 106 16 off"};
    // Seven bands step by 120 / 7 = 17 pixels and are 18 wide. One pixel is left over and goes to
    // the last cell: 103 + 19 - 1 = 121. Spaces separate the bands as well as commas do.
    QTest::newRow("30 m hidden") << "160m 80m 40m 20m 17m 15m 12m 10m 6m"
                                 << QStringList{"80 1 18 off", "40 18 18 lit", "20 35 18 lit", "17 52 18 off",
                                                "15 69 18 off", "12 86 18 off", "10 103 19 off"};
    // A worked band hidden: its neighbour, now in its place, stays dark.
    QTest::newRow("40 m and 12 m hidden") << "80m,30m,20m,17m,15m,10m"
                                          << QStringList{"80 1 21 off", "30 21 21 off", "20 41 21 lit",
                                                         "17 61 21 off", "15 81 21 off", "10 101 21 off"};
    // "40M" is accepted in capitals. Six bands step by 20, so all cells are 21 wide.
    QTest::newRow("both ends hidden") << "40M,30m,20m,17m,15m,12m"
                                      << QStringList{"40 1 21 lit", "30 21 21 off", "20 41 21 lit",
                                                     "17 61 21 off", "15 81 21 off", "12 101 21 off"};
    QTest::newRow("one band left") << "20m 2m" << QStringList{"20 1 121 lit"};
    // An empty row is allowed: the tile then has just its ten upper cells, and no band of the row
    // is asked.
    QTest::newRow("none of the row's bands") << "160m 6m 2m" << QStringList{};
}

void TestTilePlan::bandRowFollowsShownBands()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, row);
    FakeReference reference;
    FakeCounts counts;
    counts.log = fixtureLog();
    TilePlanner planner(reference, counts);
    // Planned before any bands are chosen, this tile is the reference for the ten upper cells.
    const TilePlan whole = planner.plan("CQ", "Q1ABC", "FT8", "JN58", {14074000, "EN", "Q9ME"}, distinctColors());
    planner.setShownBands(ShownModes::pick(setting, ShownModes::knownBands()));
    // Drops the bands asked for the first tile, so that the check on callBands below sees the
    // second plan() only.
    counts.callBands.clear();
    const TilePlan plan = planner.plan("CQ", "Q1ABC", "FT8", "JN58", {14074000, "EN", "Q9ME"}, distinctColors());

    QCOMPARE(plan.cells.size(), size_t(10 + row.size()));
    QStringList got, bands;
    for (size_t i = 0; i < plan.cells.size(); ++i) {
        const TileCell &cell = plan.cells[i];
        if (i < 10) { // the cells above the band row stay as they are
            QCOMPARE(describe(cell, distinctColors()), describe(whole.cells[i], distinctColors()));
            QCOMPARE(cell.geometry, whole.cells[i].geometry);
            continue;
        }
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(cell.name)
                   .arg(cell.geometry.left())
                   .arg(cell.geometry.width())
                   .arg(cell.meaning == "TileBand" ? "lit" : "off");
        bands << cell.name + "m";
        QCOMPARE(cell.caption, cell.name);
        QCOMPARE(cell.geometry.top(), 81);
        QCOMPARE(cell.geometry.height(), 18);
        QCOMPARE(cell.pointSize, 7);
        // A band cell is either lit or off, with no third state.
        QCOMPARE(cell.meaning == "TileBand", !cell.off);
        // Each cell overlaps the next by one pixel; together they fill the row, as the eight do.
        if (i > 10)
            QCOMPARE(cell.geometry.left(), plan.cells[i - 1].geometry.right());
        else
            QCOMPARE(cell.geometry.left(), 1);
        if (i + 1 == plan.cells.size())
            QCOMPARE(cell.geometry.right(), 121);
    }
    QCOMPARE(got, row);
    // Only the shown bands are asked, and announced with the decode's other questions.
    QCOMPARE(planner.bandRow(), bands);
    QCOMPARE(counts.announcedBands, bands);
    // When 20m is shown it is asked twice, once for the call cell and once for the row; with only
    // 20 m left the list is 20m, 20m.
    QCOMPARE(counts.callBands, QStringList{"20m"} + bands); // the decode's own band, then the row
    // A hidden band has no cell at all, not a dark one, so cell() throws for its name. Cell names
    // lack the final m: 40m becomes 40.
    for (const QString &band : TilePlanner::bandNames())
        if (!bands.contains(band))
            QVERIFY_THROWS_EXCEPTION(KelvoranError, plan.cell(band.chopped(1)));
}

QTEST_GUILESS_MAIN(TestTilePlan)
#include "TestTilePlan.moc"
