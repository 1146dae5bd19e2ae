/*
 * Checks how a status update from WSJT-X becomes the contact panels, the current QSO and the
 * effects on the QSO entry, and how a QSO is written to the log. The update tests put a
 * FakeLookups and a CurrentQso behind a ContactUpdate and feed it through apply, which turns text
 * fields into the typed update. The ContactUpdate keeps its panels between calls and writes into
 * the CurrentQso given to it, so tests that send two updates check what survives the second. The
 * insert tests use a real SQLite file in a temporary tree and read it back through a separate
 * fixture.
 */
#include "log/ContactUpdate.h"
#include "log/CurrentQso.h"
#include "log/LogDatabase.h"
#include "settings/KelvoranError.h"

#include "LogFixture.h"
#include "common/TestDataTree.h"

#include <QMap>
#include <QTest>

namespace {

// A few calls of a small reference set.
class FakeLookups : public ContactLookups {
public:
    // Answers by the start of the call with a record split at spaces: French name, English name,
    // DXCC, a filler, CQ zone, ITU zone, continent, region code and region name. Bars hold a name
    // with spaces together, as in |United States|. A call that matches no prefix, the empty one
    // included, gets an empty record.
    QString entity(const QString &call) override
    {
        // Thrown before a record is given, so a test can make the next update fail after an
        // earlier one has succeeded.
        if (failing)
            throw KelvoranError(QStringLiteral("prefixes missing"));
        if (call.startsWith(QLatin1String("Q1")))
            return QStringLiteral("Quelquepart Someland 901 x 14 27 EU QL |Region Q|");
        if (call.startsWith(QLatin1String("K")))
            return QStringLiteral("Etats-Unis |United States| 291 x 5 8 NA K USA");
        if (call.startsWith(QLatin1String("F")))
            return QStringLiteral("France France 227 x 14 27 EU F France");
        // Holds only three of the fields of a full record, to provoke the failure on a short one.
        if (call.startsWith(QLatin1String("BAD")))
            return QStringLiteral("Court Short 999");
        return {};
    }
    bool dataFlag(const QString &call, const QString &column) override
    {
        // A call that is not in the map yields an empty list, so every flag is off for it.
        return flags.value(call).contains(column);
    }
    QString dataState(const QString &call) override { return states.value(call); }
    // The two answers differ in shape. The US one has code, name, ITU zone and CQ zone, parted by
    // bars; the French one is a bare name without zones. Any other pair gives an empty text.
    QString stateName(const QString &dxcc, const QString &code) override
    {
        if (dxcc == QLatin1String("291") && code == QLatin1String("AL"))
            return QStringLiteral("AL|Alabama|8|4");
        if (dxcc == QLatin1String("227") && code == QLatin1String("29"))
            return QStringLiteral("Finistere");
        return {};
    }

    bool failing = false;
    QMap<QString, QStringList> flags{{QStringLiteral("K1AL"), {QStringLiteral("lotw"), QStringLiteral("eqsl")}},
                                     {QStringLiteral("Q1ABC"), {QStringLiteral("eqsl")}}};
    QMap<QString, QString> states{{QStringLiteral("K1AL"), QStringLiteral("AL")},
                                  {QStringLiteral("F4XYZ"), QStringLiteral("29")}};
};

// Holds the values as text so that a test row can be written in one line; apply converts the
// frequency and the two flags.
struct Status {
    QString call, frequency, mode, report, grid, tx, decoding;
};

// The frequency is in hertz: 14074000 comes out as 14.074 in the panels. Only the exact text "-1"
// switches a flag on. The default language is French, which is why tests that leave it out expect
// names such as Etats-Unis.
ContactEffects apply(ContactUpdate &update, const Status &s, const QString &language = QStringLiteral("FR"))
{
    // The flags as WSJT-X's status line writes them: "-1" on, "0" off.
    return update.update({s.call, s.frequency.toULongLong(), s.mode, s.report, s.grid, s.tx == QLatin1String("-1"),
                          s.decoding == QLatin1String("-1")},
                         language);
}

} // namespace

class TestContactUpdate : public QObject {
    Q_OBJECT
private slots:
    void panelsAndCurrentQso_data();
    void panelsAndCurrentQso();
    void emptyCallKeepsEntityValues();
    void transmittingFillsQsoEntry_data();
    void transmittingFillsQsoEntry();
    void failingLookupChangesNothing();
    void resetKeepsRegionCode();
    void insertWritesOneRow();
    void insertFailureWritesNothing();
};

// Columns: call, language, then what the panels and the current QSO hold.
void TestContactUpdate::panelsAndCurrentQso_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("language");
    // The panels list the ITU zone before the CQ zone, while the QSO column below has them the
    // other way round. Q1ABC thus reads 27, 14 here and 14, 27 there.
    QTest::addColumn<QStringList>("panels"); // dxcc country continent itu waz codeReg region lotw eqsl
    QTest::addColumn<QStringList>("qso");    // cqZone ituZone dxcc country regionCode continent regionName

    QTest::newRow("entity, French") << "Q1ABC" << "FR"
                                    << QStringList{"901", "Quelquepart", "EU", "27", "14", "QL", "Region Q", "", "eQSL"}
                                    << QStringList{"14", "27", "901", "Quelquepart", "QL", "EU", "Region Q"};
    QTest::newRow("entity, English") << "Q1ABC" << "EN"
                                     << QStringList{"901", "Someland", "EU", "27", "14", "QL", "Region Q", "", "eQSL"}
                                     << QStringList{"14", "27", "901", "Someland", "QL", "EU", "Region Q"};
    // German and Finnish name the country in English, as the board does (the reference data has
    // no names of their own); a language without names keeps the name shown before.
    QTest::newRow("entity, German") << "Q1ABC" << "DE"
                                    << QStringList{"901", "Someland", "EU", "27", "14", "QL", "Region Q", "", "eQSL"}
                                    << QStringList{"14", "27", "901", "Someland", "QL", "EU", "Region Q"};
    QTest::newRow("entity, Finnish") << "Q1ABC" << "FI"
                                     << QStringList{"901", "Someland", "EU", "27", "14", "QL", "Region Q", "", "eQSL"}
                                     << QStringList{"14", "27", "901", "Someland", "QL", "EU", "Region Q"};
    // Each row starts with a new ContactUpdate that has shown no name yet, so the name kept is the
    // empty one.
    QTest::newRow("entity, language without names") << "Q1ABC" << "IT"
                                    << QStringList{"901", "", "EU", "27", "14", "QL", "Region Q", "", "eQSL"}
                                    << QStringList{"14", "27", "901", "", "QL", "EU", "Region Q"};
    // The state's values go to the panels only: ITU 8, CQ 4 and Alabama. The current QSO keeps the
    // entity's CQ zone 5 and region name USA, but takes the state's code AL.
    QTest::newRow("US state known") << "K1AL" << "EN"
                                    << QStringList{"291", "United States", "NA", "8", "4", "AL", "Alabama", "LoTW", "eQSL"}
                                    << QStringList{"5", "8", "291", "United States", "AL", "NA", "USA"};
    // Not in the callsign database: the state's zones and name are emptied, and so is the code logged.
    QTest::newRow("US state unknown") << "K9ZZ" << "EN"
                                      << QStringList{"291", "United States", "NA", "", "", "", "", "", ""}
                                      << QStringList{"5", "8", "291", "United States", "", "NA", "USA"};
    // The department's record is a name without zones, so the panels keep the entity's 27 and 14.
    // As with a US state, the name Finistere stays in the panels and the current QSO holds France.
    QTest::newRow("French department") << "F4XYZ" << "FR"
                                       << QStringList{"227", "France", "EU", "27", "14", "29", "Finistere", "", ""}
                                       << QStringList{"14", "27", "227", "France", "29", "EU", "France"};
}

void TestContactUpdate::panelsAndCurrentQso()
{
    QFETCH(QString, call);
    QFETCH(QString, language);
    QFETCH(QStringList, panels);
    QFETCH(QStringList, qso);

    FakeLookups lookups;
    CurrentQso current;
    ContactUpdate update(lookups, current);
    const ContactEffects effects = apply(update, {call, "14074000", "FT8", "-05", "JN18", "0", "0"}, language);

    const ContactPanels &p = update.panels();
    QCOMPARE(p.call, call);
    QCOMPARE(p.frequency, QStringLiteral("14.074"));
    QCOMPARE(p.mode, QStringLiteral("FT8"));
    QCOMPARE((QStringList{p.dxcc, p.country, p.continent, p.itu, p.waz, p.codeReg, p.region, p.lotw, p.eqsl}), panels);
    QCOMPARE((QStringList{current.cqZone, current.ituZone, current.dxcc, current.country, current.regionCode,
                          current.continent, current.regionName}),
             qso);
    QCOMPARE(current.frequency, QStringLiteral("14.074"));
    QCOMPARE(current.mode, QStringLiteral("FT8"));
    // What a QSO with this call logs: the zones shown, the rest of the current QSO.
    const CurrentQso logged = EntityValuesForCall(lookups, call, language);
    // For K1AL the logged CQ zone is the 4 of the panels, not the 5 in the current QSO. Taking all
    // values from either side alone would therefore fail on that row.
    QCOMPARE((QStringList{logged.cqZone, logged.ituZone, logged.dxcc, logged.country, logged.regionCode,
                          logged.continent}),
             (QStringList{p.waz, p.itu, current.dxcc, current.country, current.regionCode, current.continent}));
    // Both flags were "0" in this update, and the entry is filled only while transmitting.
    QVERIFY(!effects.fillQsoEntry);
}

void TestContactUpdate::emptyCallKeepsEntityValues()
{
    FakeLookups lookups;
    CurrentQso current;
    ContactUpdate update(lookups, current);
    // Sets the values that the empty call must keep or clear: entity 291, state AL, the state's
    // zones and the LoTW flag.
    apply(update, {"K1AL", "7074000", "FT8", "", "", "0", "0"});
    apply(update, {"", "10136000", "JT65", "", "", "0", "0"});

    const ContactPanels &p = update.panels();
    QCOMPARE(p.call, QString());
    QCOMPARE(p.frequency, QStringLiteral("10.136"));
    QCOMPARE(p.mode, QStringLiteral("JT65"));
    QCOMPARE(p.dxcc, QStringLiteral("291"));
    QCOMPARE(p.country, QStringLiteral("Etats-Unis"));
    // The state steps run for the empty call with the DXCC kept: no state, empty zones.
    QCOMPARE(update.currentDxcc(), QStringLiteral("291"));
    QCOMPARE(p.itu, QString());
    QCOMPARE(p.waz, QString());
    QCOMPARE(p.region, QString());
    QCOMPARE(p.codeReg, QString());
    // The flags are looked up again for the empty call, which has none, so the LoTW shown for K1AL
    // goes away.
    QCOMPARE(p.lotw, QString());
    QCOMPARE(current.regionCode, QString());
    QCOMPARE(current.dxcc, QStringLiteral("291"));
    // The entity's CQ zone stays in the current QSO although the zone in the panels was emptied.
    QCOMPARE(current.cqZone, QStringLiteral("5"));
}

// Each row gives a status and the expected effects. The report is sent with its sign and two
// digits: -7 becomes -07, 3 becomes +03 and 12 becomes +12. When the entry is not to be filled,
// the other effects stay at false and empty.
void TestContactUpdate::transmittingFillsQsoEntry_data()
{
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QString>("decoding");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QString>("reportSent");
    QTest::addColumn<bool>("setLocator");
    QTest::addColumn<QString>("locator");

    QTest::newRow("transmitting") << "-1" << "0" << "-7" << "FN42" << true << "-07" << true << "FN42";
    // RR73 has the form of a locator, two letters up to R and two digits, yet it is a closing
    // message. It must not replace the locator already entered.
    QTest::newRow("RR73 keeps locator") << "-1" << "0" << "3" << "RR73" << true << "+03" << false << "";
    // An empty grid differs from a refused one: setLocator is true with an empty text, so the old
    // locator is cleared instead of kept.
    QTest::newRow("empty grid empties") << "-1" << "0" << "12" << "" << true << "+12" << true << "";
    // Only a locator is taken, in its stored form.
    QTest::newRow("six characters") << "-1" << "0" << "-7" << "fn42AB" << true << "-07" << true << "FN42ab";
    QTest::newRow("a message is no locator") << "-1" << "0" << "-7" << "CQ DX K1DXB" << true << "-07" << false << "";
    QTest::newRow("a report is no locator") << "-1" << "0" << "-7" << "R-10" << true << "-07" << false << "";
    QTest::newRow("field past R") << "-1" << "0" << "-7" << "SS42" << true << "-07" << false << "";
    QTest::newRow("64 characters") << "-1" << "0" << "-7" << QString(64, 'A') << true << "-07" << false << "";
    // Transmitting alone is not enough; with the decoding flag on as well, nothing is filled.
    QTest::newRow("decoding too") << "-1" << "-1" << "-7" << "FN42" << false << "" << false << "";
    QTest::newRow("receiving") << "0" << "0" << "-7" << "FN42" << false << "" << false << "";
}

void TestContactUpdate::transmittingFillsQsoEntry()
{
    QFETCH(QString, tx);
    QFETCH(QString, decoding);
    QFETCH(QString, report);
    QFETCH(QString, grid);
    FakeLookups lookups;
    CurrentQso current;
    ContactUpdate update(lookups, current);
    const ContactEffects e = apply(update, {"Q1ABC", "14074000", "FT8", report, grid, tx, decoding});
    // QTEST compares the value with the column of that name in the current row.
    QTEST(e.fillQsoEntry, "fill");
    QTEST(e.reportSent, "reportSent");
    QTEST(e.setLocator, "setLocator");
    QTEST(e.locator, "locator");
}

void TestContactUpdate::failingLookupChangesNothing()
{
    FakeLookups lookups;
    CurrentQso current;
    ContactUpdate update(lookups, current);
    apply(update, {"Q1ABC", "14074000", "FT8", "", "", "0", "0"});
    lookups.failing = true;
    // The lookup throws in the middle of an update that also brings a new call, frequency and
    // mode. None of them may have been stored by then, or the panels would mix two contacts.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, apply(update, {"K1AL", "7074000", "JT9", "", "", "0", "0"}));
    QCOMPARE(update.panels().call, QStringLiteral("Q1ABC"));
    QCOMPARE(current.frequency, QStringLiteral("14.074"));
    // A short entity record fails the same way.
    lookups.failing = false;
    // Here the lookup succeeds and reading its record fails, so the record has to be read in full
    // before anything is assigned.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, apply(update, {"BAD1", "7074000", "JT9", "", "", "0", "0"}));
    QCOMPARE(update.panels().mode, QStringLiteral("FT8"));
    QCOMPARE(current.dxcc, QStringLiteral("901"));
}

void TestContactUpdate::resetKeepsRegionCode()
{
    // Filled by position: frequency, mode, CQ zone, ITU zone, DXCC, country, region name, region
    // code, continent. Changing the order of the fields would silently shift these values.
    CurrentQso qso{"14.074", "FT8", "5", "8", "291", "United States", "Alabama", "AL", "NA"};
    qso.resetExceptRegionCode();
    QCOMPARE(qso.regionCode, QStringLiteral("AL"));
    QVERIFY(qso.frequency.isEmpty() && qso.mode.isEmpty() && qso.dxcc.isEmpty() && qso.country.isEmpty() &&
            qso.continent.isEmpty() && qso.cqZone.isEmpty() && qso.ituZone.isEmpty() && qso.regionName.isEmpty());
}

void TestContactUpdate::insertWritesOneRow()
{
    TestDataTree tree;
    // The placeholder file creates the sqlite folder. SQLite makes a missing database file but not
    // the folder around it.
    tree.writeFile(QStringLiteral("sqlite/.keep"), {});
    const QString path = tree.file(QStringLiteral("sqlite/log.sqlite"));
    FixtureDb fixture(path);
    fixture.createTable();

    LogConnection connection(QStringLiteral("test-insert"), path);
    // Also by position: date, start, end, call, band, report sent, report received, locator,
    // frequency, mode. The end 0001 after a start at 2359 is a QSO across midnight, and both times
    // are stored as given.
    const QsoEntry entry{"20261231", "2359", "0001", "Q1ABC", "20m", "-07", "-12", "", "14.074", "FT8"};
    // Frequency and mode are the entry's own.
    const CurrentQso qso{"7.074", "JT65", "14", "27", "901", "Quelquepart", "Region Q", "", "EU"};
    // Frequency and mode are in both arguments with different values, 14.074 FT8 and 7.074 JT65,
    // so the row shows which one was used.
    InsertQso(connection, entry, qso);

    QSqlQuery q(fixture.db());
    QVERIFY(q.exec(QStringLiteral("SELECT QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,RST_SENT,RST_RCVD,MODE,GRIDSQUARE,"
                                  "CQZ,ITUZ,DXCC,COUNTRY,STATE,CONT,QSL_SENT,QSL_RCVD,export,"
                                  "GRIDSQUARE IS NULL, STATE IS NULL FROM adif")));
    QVERIFY(q.next());
    QStringList values;
    // Only the first 19 columns are values; the last two of the 21 are the NULL tests read below.
    for (int i = 0; i < 19; ++i)
        values << q.value(i).toString();
    // The three N at the end are in neither argument: they are the state of a new QSO for QSL
    // sent, QSL received and export.
    QCOMPARE(values, (QStringList{"20261231", "2359", "0001", "Q1ABC", "20m", "14.074", "-07", "-12", "FT8", "",
                                  "14", "27", "901", "Quelquepart", "", "EU", "N", "N", "N"}));
    // Empty values are stored as empty texts, so the log's filters on "" find them.
    QCOMPARE(q.value(19).toInt(), 0);
    QCOMPARE(q.value(20).toInt(), 0);
    QVERIFY(!q.next());
}

void TestContactUpdate::insertFailureWritesNothing()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("sqlite/.keep"), {});
    const QString path = tree.file(QStringLiteral("sqlite/log.sqlite"));
    // A log file without the table.
    {
        // The fixture lives in its own block so that it is gone before the connection under test
        // uses the file.
        FixtureDb fixture(path);
        fixture.exec(QStringLiteral("CREATE TABLE other (x)"));
    }
    LogConnection connection(QStringLiteral("test-insert-fail"), path);
    QVERIFY_THROWS_EXCEPTION(KelvoranError, InsertQso(connection, QsoEntry{}, CurrentQso{}));
    // A missing file is not created.
    LogConnection missing(QStringLiteral("test-insert-missing"), tree.file(QStringLiteral("sqlite/none.sqlite")));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, InsertQso(missing, QsoEntry{}, CurrentQso{}));
    QVERIFY(!QFile::exists(tree.file(QStringLiteral("sqlite/none.sqlite"))));
}

QTEST_GUILESS_MAIN(TestContactUpdate)
#include "TestContactUpdate.moc"
