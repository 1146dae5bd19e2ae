/*
 * Feeds literal input to the functions that build HamQTH requests, parse its replies and fill the
 * information panels, and compares the results exactly, with no network involved. A look-up reply
 * takes two steps here: it is parsed into a kind and its elements, then applied to a set of
 * panels, which also yields the caption if there is one. Panels carry state from one reply to the
 * next, so some cases apply two in a row. The remaining tests cover spot lines, help page
 * addresses and zoom steps, the help pages being the one case that needs files on disk.
 */
#include "common/TestDataTree.h"
#include "online/HamQthWire.h"
#include "online/WebPages.h"

#include <QUrlQuery>
#include <QtTest>

using namespace hamqth;

namespace {
// The four flags cover Y, N and ?, and the nick has a blank at each end: the panel keeps these
// blanks while the caption drops them.
const QByteArray kSearch =
    "<?xml version=\"1.0\"?>\n<HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\">\n<search>\n"
    "<callsign>ok1rr</callsign><nick> abcd-efghi </nick><qth>Praha</qth><country>Czech Republic</country>"
    "<adif>503</adif><itu>28</itu><cq>15</cq><grid>jo70va</grid><adr_name>Petr Hlozek</adr_name>"
    "<adr_street1>Nerudova 1</adr_street1><adr_city>Praha 1</adr_city><adr_zip>11800</adr_zip>"
    "<adr_country>Czech Republic</adr_country><district>Praha</district><us_state>XX</us_state>"
    "<lotw>Y</lotw><qsl>N</qsl><qsldirect>Y</qsldirect><eqsl>?</eqsl><email>ok1rr@example.org</email>"
    "<lic_year>1990</lic_year><web>https://example.org/ok1rr</web><latitude>50.08</latitude>"
    "<longitude>14.42</longitude><continent>EU</continent><utc_offset>-1</utc_offset>\n</search>\n</HamQTH>\n";
}

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it supplies the rows for the slot of the same name, which then runs once per row.
class TestHamQthWire : public QObject {
    Q_OBJECT
private slots:
    void requestsEncodeEveryValue();
    void errorsNeverCarrySecrets();
    void sessionReplies_data();
    void sessionReplies();
    void fullSearchFillsEveryPanel();
    void repliesAndFlags_data();
    void repliesAndFlags();
    void tuCaptions_data();
    void tuCaptions();
    void spotLines_data();
    void spotLines();
    void helpPages();
    void zoomSteps();
};

void TestHamQthWire::requestsEncodeEveryValue()
{
    const QUrl base(QStringLiteral("https://h.example/api/"));
    // The password holds characters that mean something in a URL. Left unencoded, its & would
    // start a second p item, making three items instead of two, and its # would cut off the rest
    // as a fragment.
    const QUrl session = sessionUrl(base, QStringLiteral("F4XYZ"), QStringLiteral("a&p=x +#é"));
    QCOMPARE(session.path(), QStringLiteral("/api/xml.php"));
    QUrlQuery q(session);
    QCOMPARE(q.queryItems().size(), 2);
    QCOMPARE(q.queryItemValue(QStringLiteral("p"), QUrl::FullyDecoded), QStringLiteral("a&p=x +#é"));
    const QUrl lookup = lookupUrl(base, QStringLiteral("id/1"), QStringLiteral("F/K1ABC&x=1"), QString());
    QUrlQuery l(lookup);
    QCOMPARE(l.queryItems().size(), 3);
    QCOMPARE(l.queryItemValue(QStringLiteral("callsign"), QUrl::FullyDecoded), QStringLiteral("F/K1ABC&x=1"));
    // A missing key would read as empty too; it is the count of three items above that shows prg
    // was sent.
    QCOMPARE(l.queryItemValue(QStringLiteral("prg")), QString()); // an empty call and program are sent empty
    QVERIFY(lookupUrl(base, QStringLiteral("s"), QString(), QString()).toString().contains(QStringLiteral("callsign=&")));
    QCOMPARE(clusterUrl(base, QStringLiteral("20"), QString()).toString(),
             QStringLiteral("https://h.example/api/dxc_csv.php?limit=20&band="));
}

void TestHamQthWire::errorsNeverCarrySecrets()
{
    const QUrl url = sessionUrl(QUrl(QStringLiteral("https://h.example/")), QStringLiteral("F4XYZ"),
                                QStringLiteral("s3cr&t pw"));
    const QString qtText = QStringLiteral("Error transferring %1 - server replied: Internal Server Error")
                               .arg(url.toString());
    // The & of the password has to be encoded inside the URL, so the text need not contain the
    // password as typed. Looking for its first four characters catches either form.
    const QString safe = scrubbed(qtText, url, {QStringLiteral("s3cr&t pw")});
    QVERIFY2(!safe.contains(QStringLiteral("s3cr")), qPrintable(safe));
    // No question mark left means the whole query is gone, user name included, while the host and
    // path stay for the reader.
    QVERIFY(!safe.contains(QLatin1Char('?')));
    QVERIFY(safe.contains(QStringLiteral("https://h.example/xml.php")));
    QCOMPARE(addressForErrors(url), QStringLiteral("https://h.example/xml.php"));
}

void TestHamQthWire::sessionReplies_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("error");
    QTest::newRow("good, namespaced")
        << QByteArray("<?xml version=\"1.0\"?><HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\">\n<session>\n"
                      "  <session_id>09b0ae90050be03c452ad235a1f2915ad684393c</session_id>\n</session></HamQTH>")
        << true << "09b0ae90050be03c452ad235a1f2915ad684393c" << "";
    QTest::newRow("wrong password") << QByteArray("<HamQTH><session><error>Wrong user name or password</error>"
                                                  "</session></HamQTH>")
                                    << true << "" << "Wrong user name or password";
    // The children are called x and y, yet an id is found, so it does not depend on the name
    // session_id. Of the two sessions, the later in document order gives the result, even nested
    // inside another element.
    QTest::newRow("last session wins")
        << QByteArray("<a><session><x>1</x></session><b><session><y>2</y></session></b></a>") << true << "2" << "";
    // Well-formed XML counts as parsed even without a session, so a caller has to check the id as
    // well as parsed.
    QTest::newRow("no session") << QByteArray("<HamQTH><search/></HamQTH>") << true << "" << "";
    // The text abc comes before the mismatched tag, but an id read from a broken document must not
    // be handed out.
    QTest::newRow("malformed") << QByteArray("<HamQTH><session><session_id>abc</session></HamQTH>") << false << ""
                               << "";
    QTest::newRow("empty") << QByteArray() << false << "" << "";
}

void TestHamQthWire::sessionReplies()
{
    QFETCH(QByteArray, xml);
    const SessionReply r = parseSessionReply(xml);
    QTEST(r.parsed, "parsed");
    QTEST(r.sessionId, "id");
    QTEST(r.error, "error");
}

void TestHamQthWire::fullSearchFillsEveryPanel()
{
    InfoPanels panels;
    const LookupReply reply = parseLookupReply(kSearch);
    QCOMPARE(reply.kind, LookupReply::Found);
    const std::optional<QString> caption = applyReply(panels, reply);
    QCOMPARE(caption, QStringLiteral("TU ABCD-EF 73"));
    // Each text found gets one blank in front, so the nick, which already starts with one, shows
    // two. PQSLVia is expected as an empty entry rather than a missing one.
    const std::map<QString, QString> expected = {
        {"PPrenom", "  abcd-efghi "}, {"PQTH", " Praha"},          {"PEntiteDxcc", " Czech Republic"},
        {"PLocator", " jo70va"},      {"PAdr1", " Petr Hlozek"},   {"PAdr2", " Nerudova 1"},
        {"PVille", " Praha 1"},       {"PCodeP", " 11800"},        {"PPays", " Czech Republic"},
        {"PRegion", " Praha"},        {"PQSLVia", ""},             {"PMail", " ok1rr@example.org"},
        {"PLicence", " 1990"},        {"PWeb", " https://example.org/ok1rr"}, {"PLat", " 50.08"},
        {"PLon", " 14.42"},           {"PFusHor", " -1"}};
    // Comparing the whole map also fails on a panel that is filled without being listed above.
    QCOMPARE(panels.values, expected);
    QCOMPARE(panels.flags["PQsl"], (FlagPanel{"Non", "$001D1DFF"}));
    QCOMPARE(panels.flags["PLotw"], (FlagPanel{"LoTW", "$0007FDFD"}));
    QCOMPARE(panels.flags["PEqsl"], (FlagPanel{"", "$005D5D5D"}));
    QCOMPARE(panels.flags["PQslDirect"], (FlagPanel{"Direct", "$0007FDFD"}));
}

// Two replies in a row: the flag panels keep what the first set unless the second changes it.
void TestHamQthWire::repliesAndFlags_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<bool>("caption");
    QTest::addColumn<QStringList>("flags"); // PQsl, PLotw, PEqsl, PQslDirect as text|colour

    const QByteArray yes = "<HamQTH><search><qsl>Y</qsl><lotw>Y</lotw><eqsl>Y</eqsl><qsldirect>Y</qsldirect>"
                           "</search></HamQTH>";
    const QStringList yesFlags = {"Oui|$0007FDFD", "LoTW|$0007FDFD", "eQSL|$0007FDFD", "Direct|$0007FDFD"};
    QTest::newRow("second without flags keeps them")
        << yes << QByteArray("<HamQTH><search><qth>X</qth></search></HamQTH>") << int(LookupReply::Found) << ""
        << false << yesFlags;
    // The flags do not share one rule. For ?, qsl loses its text and keeps its colour, while lotw
    // keeps its text and changes colour. For N, eqsl and qsldirect end up with different colours.
    QTest::newRow("qsl ? empties the text, keeps the colour")
        << yes << QByteArray("<HamQTH><search><qsl>?</qsl><lotw>?</lotw><eqsl>N</eqsl><qsldirect>N</qsldirect>"
                             "</search></HamQTH>")
        << int(LookupReply::Found) << "" << false
        << QStringList{"|$0007FDFD", "LoTW|$005D5D5D", "eQSL|$001D1DFF", "Direct|$005D5D5D"};
    QTest::newRow("other flag text changes nothing")
        << yes << QByteArray("<HamQTH><search><qsl>maybe</qsl><lotw/></search></HamQTH>") << int(LookupReply::Found)
        << "" << false << yesFlags;
    // The error text takes the place of the first name, without the leading blank that a nick
    // gets.
    QTest::newRow("callsign not found")
        << yes << QByteArray("<HamQTH xmlns=\"https://www.hamqth.com\"><session><error>Callsign not found</error>"
                             "</session></HamQTH>")
        << int(LookupReply::Error) << "Callsign not found" << false << yesFlags;
    // Still of kind Error, but PPrenom stays empty, unlike the case above: an expired session is
    // not shown to the operator as a result.
    QTest::newRow("expired shows nothing")
        << yes << QByteArray("<HamQTH><session><error>Session does not exist or expired</error></session></HamQTH>")
        << int(LookupReply::Error) << "" << false << yesFlags;
    // The nick is complete before the mismatched tag, and still must not reach the panel.
    QTest::newRow("malformed") << yes << QByteArray("<HamQTH><search><nick>Jo</search>")
                               << int(LookupReply::Malformed) << "" << false << yesFlags;
    // Malformed covers more than broken XML: this document is well-formed, but its search has
    // nothing in it.
    QTest::newRow("no child element") << yes << QByteArray("<HamQTH><search/></HamQTH>")
                                      << int(LookupReply::Malformed) << "" << false << yesFlags;
    QTest::newRow("nick gives the caption")
        << yes << QByteArray("<HamQTH><search><nick>Jo</nick></search></HamQTH>") << int(LookupReply::Found) << " Jo"
        << true << yesFlags;
}

void TestHamQthWire::repliesAndFlags()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    InfoPanels panels;
    applyReply(panels, parseLookupReply(first));
    // Empties the values between two replies. The expected flags of most rows rely on this call
    // leaving the flag panels alone.
    panels.clearValues();
    const LookupReply reply = parseLookupReply(second);
    QTEST(int(reply.kind), "kind");
    const std::optional<QString> caption = applyReply(panels, reply);
    // The subscript adds an empty entry when there is none, so an empty prenom column accepts both
    // a blank panel and one that was not filled.
    QTEST(panels.values["PPrenom"], "prenom");
    QTEST(caption.has_value(), "caption");
    QStringList flags;
    // The names have to come in the order PQsl, PLotw, PEqsl, PQslDirect, since the expected lists
    // are compared by position.
    for (const QString &name : flagPanelNames())
        flags << panels.flags[name].text + QLatin1Char('|') + panels.flags[name].color;
    QTEST(flags, "flags");
}

void TestHamQthWire::tuCaptions_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("caption");
    QTest::newRow("blanks, long") << " abcd-efghi " << "TU ABCD-EF 73";
    QTest::newRow("short") << "Jo" << "TU JO 73";
    // The limit is 7 bytes of UTF-8 after trimming: é takes 2 and lodie 5, so -x is dropped. The é
    // also stays lower case, as only the plain letters are raised.
    QTest::newRow("accents count as bytes") << "élodie-x" << "TU éLODIE 73";
    // Six letters and a two-byte é make 8 bytes. Cutting at 7 would split the é, so it is left out
    // whole.
    QTest::newRow("a letter is never cut") << "abcdefé" << "TU ABCDEF 73";
    QTest::newRow("empty") << "" << "TU  73";
}

void TestHamQthWire::tuCaptions()
{
    QFETCH(QString, nick);
    QTEST(tuCaption(nick), "caption");
}

void TestHamQthWire::spotLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("firstRow");
    QTest::newRow("one line") << QByteArray("K1ABC^14074.0^F4XYZ^FT8 -12^1200 15 Dec^Y^N^NA^20M^United States\n") << 1
                              << QStringList{"K1ABC", "14074.0", "F4XYZ", "FT8 -12", "1200 15 Dec", "Y", "N", "NA",
                                             "20M", "United States"};
    QTest::newRow("empty file") << QByteArray() << 0 << QStringList();
    // Empty fields are kept so that later ones hold their column. The CR must go, or the last
    // field would read C plus a carriage return; the final line end adds no third row.
    QTest::newRow("empty fields, CR LF") << QByteArray("A^^C\r\nD\r\n") << 2 << QStringList{"A", "", "C"};
}

void TestHamQthWire::spotLines()
{
    QFETCH(QByteArray, content);
    const QList<QStringList> rows = webpages::parseSpots(content);
    QTEST(int(rows.size()), "rows");
    // With no rows, value(0) gives an empty list where at(0) would be out of range.
    QTEST(rows.value(0), "firstRow");
}

void TestHamQthWire::helpPages()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("help/EN/index.html"), "en");
    tree.writeFile(QStringLiteral("help/FR/index.html"), "fr");
    QCOMPARE(webpages::helpUrl({}, QStringLiteral("FR"), tree.path()).toLocalFile(), tree.file("help/FR/index.html"));
    // Without a site, a language that has no folder, a code containing a path and an empty code
    // all fall back to the English page.
    for (const QString &code : {QStringLiteral("NL"), QStringLiteral("../FR"), QString()})
        QCOMPARE(webpages::helpUrl({}, code, tree.path()).toLocalFile(), tree.file("help/EN/index.html"));
    const QString site = QStringLiteral("https://help.example/");
    // SP has no folder in the tree, so the online address does not depend on local files. An
    // unsupported code such as NL gives an empty URL here, not the English page.
    QCOMPARE(webpages::helpUrl(site, QStringLiteral("SP"), tree.path()).toString(),
             QStringLiteral("https://help.example/help/SP/Kelvoran.php"));
    QVERIFY(webpages::helpUrl(site, QStringLiteral("NL"), tree.path()).isEmpty());
}

void TestHamQthWire::zoomSteps()
{
    QCOMPARE(webpages::zoomIn(1.0), 1.1);
    QCOMPARE(webpages::zoomOut(1.0), 0.9);
    // Holds because the zoom moves along fixed steps; multiplying by 1.1 and then 0.9 would give
    // 0.99.
    QCOMPARE(webpages::zoomOut(webpages::zoomIn(1.0)), 1.0);
    QCOMPARE(webpages::zoomIn(5.0), 5.0);   // the last step holds
    QCOMPARE(webpages::zoomOut(0.25), 0.25);
    QCOMPARE(webpages::zoomIn(1.05), 1.1);  // a factor between steps goes to the next one
}

// Runs with a core application only, so code under test that needs a window or a screen cannot be
// exercised here. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestHamQthWire)
#include "TestHamQthWire.moc"
