// Entity resolution on small fixture files: the last matching pattern wins, the files are
// parsed once and read again when they change, failures stop the search, and the index never
// changes the answer of trying every pattern in order.
#include "refdata/EntityRecord.h"
#include "refdata/EntityTable.h"
#include "refdata/TextFields.h"
#include "common/TestDataTree.h"
#include "settings/KelvoranError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Every test that needs files makes its own TestDataTree and writes two line files there: patterns
// in resources/prefixes and, line by line, the record each pattern answers with in
// resources/contrees. LookupEntity takes no paths and answers from that tree; lookupLiteral and an
// EntityTable built by hand are given the paths. The literal method is the yardstick that the
// indexed table is compared with.
class TestEntityTable : public QObject {
    Q_OBJECT

private slots:
    void splitRecord_data();
    void splitRecord();
    void splitStateValue_data();
    void splitStateValue();
    void recordFieldsAndNames();
    void textLines();

    void lookup_data();
    void lookup();
    void nonCallsReadNothing();
    void missingFileFails();
    void parsedOnceAndReloadedOnChange();
    void failureStopsTheSearch_data();
    void failureStopsTheSearch();
    void indexGivesTheLiteralAnswer();

private:
    // Every item gets a line end, the last included, so {^F, ^FR} becomes two lines and an empty
    // item still holds its place as a blank line.
    static QByteArray lines(const QStringList &list) { return (list.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(); }
};

void TestEntityTable::splitRecord_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "France France 227 F 14 27 EU - -"
                           << QStringList{"France", "France", "227", "F", "14", "27", "EU", "-", "-"};
    QTest::newRow("bars keep inner spaces") << "|Etats Unis| |United States| 291"
                                           << QStringList{"Etats Unis", "United States", "291"};
    QTest::newRow("runs of blanks and tabs") << "  a \t\t b  " << QStringList{"a", "b"};
    // Inside an enclosed field a doubled bar is a bar, so this is one field a|b and then c. Two
    // rows down the two bars open and close a field at once, which gives empty text between a and
    // b.
    QTest::newRow("two bars stand for one") << "|a||b| c" << QStringList{"a|b", "c"};
    QTest::newRow("bar inside a plain field") << "a|b c" << QStringList{"a|b", "c"};
    QTest::newRow("empty enclosed field") << "a || b" << QStringList{"a", "", "b"};
    QTest::newRow("unterminated bar runs to the end") << "a |b c" << QStringList{"a", "b c"};
    QTest::newRow("empty line") << "" << QStringList{};
}

void TestEntityTable::splitRecord()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitRecord(line), fields);
}

// Here the bar is a separator, unlike in a record line, and double quotes are what keep a name
// with a space in one piece.
void TestEntityTable::splitStateValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("one word") << "AZ|Arizona|6|3" << QStringList{"AZ", "Arizona", "6", "3"};
    QTest::newRow("quoted name") << "NY|\"New York\"|8|5" << QStringList{"NY", "New York", "8", "5"};
    QTest::newRow("whitespace also splits") << "NY|New York|8|5" << QStringList{"NY", "New", "York", "8", "5"};
    // An empty part counts, also after a final bar, so a||b| has four parts; empty text as a whole
    // has none.
    QTest::newRow("empty parts kept") << "a||b|" << QStringList{"a", "", "b", ""};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestEntityTable::splitStateValue()
{
    QFETCH(QString, value);
    QFETCH(QStringList, parts);
    QCOMPARE(SplitStateValue(value), parts);
}

void TestEntityTable::recordFieldsAndNames()
{
    const EntityRecord record(QStringLiteral("|Etats Unis| |United States| 291 K 5 8 NA - -"));
    QCOMPARE(record.fieldCount(), 9);
    QCOMPARE(record.frenchName(), QStringLiteral("Etats Unis"));
    QCOMPARE(record.dxcc(), QStringLiteral("291"));
    QCOMPARE(record.cqZone(), QStringLiteral("5"));
    QCOMPARE(record.ituZone(), QStringLiteral("8"));
    QCOMPARE(record.continent(), QStringLiteral("NA"));
    QCOMPARE(record.regionName(), QStringLiteral("-"));
    // FR reads the first field and FI the second; for IT the answer is empty text, not an
    // exception.
    QCOMPARE(record.nameFor(QStringLiteral("FR")), QStringLiteral("Etats Unis"));
    QCOMPARE(record.nameFor(QStringLiteral("FI")), QStringLiteral("United States"));
    QCOMPARE(record.nameFor(QStringLiteral("IT")), QString());

    // A short record fails where a missing field is read, not before.
    const EntityRecord shortRecord(QStringLiteral("France France 227"));
    QCOMPARE(shortRecord.dxcc(), QStringLiteral("227"));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, shortRecord.regionCode());
    QVERIFY_THROWS_EXCEPTION(KelvoranError, EntityRecord().frenchName());
}

void TestEntityTable::textLines()
{
    QCOMPARE(SplitTextLines(QStringLiteral("a\nb\n")), (QStringList{"a", "b"}));
    QCOMPARE(SplitTextLines(QStringLiteral("a\r\nb")), (QStringList{"a", "b"}));
    // The blank line in the middle is kept because patterns and records are paired by line number:
    // dropping it would shift all later lines. The lone carriage return at the end goes.
    QCOMPARE(SplitTextLines(QStringLiteral("a\n\nb\r")), (QStringList{"a", "", "b"}));
    QCOMPARE(SplitTextLines(QString()), QStringList{});
}

void TestEntityTable::lookup_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected");

    const QStringList fr{"^F", "^FR"};
    const QStringList frRecords{"France", "Reunion"};
    QTest::newRow("later, longer prefix wins") << fr << frRecords << "FR5AB" << "Reunion";
    QTest::newRow("general prefix") << fr << frRecords << "F5AB" << "France";
    QTest::newRow("no pattern matches") << fr << frRecords << "G4ABC" << "";
    QTest::newRow("empty call") << fr << frRecords << "" << "";
    QTest::newRow("case-sensitive") << fr << frRecords << "f5ab" << "";
    // The same records with the patterns swapped: ^F now stands second and also matches FR5AB, so
    // the second record is the answer. The place in the file decides, not the length of the
    // prefix.
    QTest::newRow("last match wins even when shorter")
        << QStringList{"^FR", "^F"} << frRecords << "FR5AB" << "Reunion";
    QTest::newRow("unanchored pattern found anywhere")
        << QStringList{"^F", "/MM$"} << QStringList{"France", "Maritime"} << "F5AB/MM" << "Maritime";
    QTest::newRow("whole record line returned")
        << QStringList{"^K"} << QStringList{"|Etats Unis| |United States| 291 K 5 8 NA - -"} << "K1ABC"
        << "|Etats Unis| |United States| 291 K 5 8 NA - -";
    QTest::newRow("extra record lines are ignored")
        << QStringList{"^F"} << QStringList{"France", "spare"} << "F5AB" << "France";
}

void TestEntityTable::lookup()
{
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, records);
    QFETCH(QString, call);
    QFETCH(QString, expected);
    TestDataTree tree;
    tree.writeFile("resources/prefixes", lines(patterns));
    tree.writeFile("resources/contrees", lines(records));
    QCOMPARE(LookupEntity(call), expected);
    QCOMPARE(EntityTable::lookupLiteral(call, tree.file("resources/prefixes"), tree.file("resources/contrees")),
             expected);
}

void TestEntityTable::nonCallsReadNothing()
{
    TestDataTree tree; // no files at all: reading one would throw
    for (const char *call : {"RRR", "RR", "RR73TU", "TU73GL"})
        QCOMPARE(LookupEntity(QLatin1String(call)), QString());
    // RR73 is not in the list above: it is looked up like a call and meets the missing files. That
    // it throws here shows that the four words returned before any file was read.
    QVERIFY_THROWS_EXCEPTION(KelvoranError, LookupEntity(QStringLiteral("RR73")));
}

void TestEntityTable::missingFileFails()
{
    TestDataTree tree;
    tree.writeFile("resources/prefixes", "^F\n");
    QVERIFY_THROWS_EXCEPTION(KelvoranError, LookupEntity(QStringLiteral("F5AB")));
    // The failed attempt is not remembered: once the second file is there, the same call is
    // answered.
    tree.writeFile("resources/contrees", "France\n");
    QCOMPARE(LookupEntity(QStringLiteral("F5AB")), QStringLiteral("France"));
    // Removing a file after it was loaded is seen too.
    QVERIFY(QFile::remove(tree.file("resources/prefixes")));
    QVERIFY_THROWS_EXCEPTION(KelvoranError, LookupEntity(QStringLiteral("F5AB")));
}

void TestEntityTable::parsedOnceAndReloadedOnChange()
{
    TestDataTree tree;
    tree.writeFile("resources/prefixes", "^F\n^FR\n");
    tree.writeFile("resources/contrees", "France\nReunion\n");
    // A table of its own, so that loadCount starts with this test; the checks below depend on the
    // running count.
    EntityTable table(tree.file("resources/prefixes"), tree.file("resources/contrees"));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(table.lookup(QStringLiteral("FR5AB")), QStringLiteral("Reunion"));
    QCOMPARE(table.loadCount(), 1);

    // A change of size is seen at the next lookup.
    tree.writeFile("resources/contrees", "France\nLa Reunion\n");
    QCOMPARE(table.lookup(QStringLiteral("FR5AB")), QStringLiteral("La Reunion"));
    QCOMPARE(table.loadCount(), 2);

    // So is an edit of the same size with a new modification time.
    tree.writeFile("resources/prefixes", "^F\n^FG\n");
    // The pattern file keeps its length, so only the time can show the edit. setFileTime needs an
    // open file, and ReadWrite opens it without emptying it as WriteOnly would. Ten seconds ahead
    // keeps the new time apart from the old one even where a file system stores times coarsely.
    QFile prefixes(tree.file("resources/prefixes"));
    QVERIFY(prefixes.open(QIODevice::ReadWrite));
    QVERIFY(prefixes.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    prefixes.close();
    QCOMPARE(table.lookup(QStringLiteral("FR5AB")), QStringLiteral("France"));
    QCOMPARE(table.lookup(QStringLiteral("FG5AB")), QStringLiteral("La Reunion"));
    QCOMPARE(table.loadCount(), 3);

    // And a file replaced by another of the same size and time (an editor saving by rename).
    const QDateTime time = QFileInfo(tree.file("resources/contrees")).lastModified();
    // La Reunio2 is as long as La Reunion, and the old time is copied on to the new file below, so
    // neither size nor time can tell the two apart.
    tree.writeFile("resources/contrees.new", "France\nLa Reunio2\n");
    QFile replacement(tree.file("resources/contrees.new"));
    QVERIFY(replacement.open(QIODevice::ReadWrite));
    QVERIFY(replacement.setFileTime(time, QFileDevice::FileModificationTime));
    replacement.close();
    // QFile::rename does not overwrite, so the old file has to go first.
    QVERIFY(QFile::remove(tree.file("resources/contrees")));
    QVERIFY(QFile::rename(tree.file("resources/contrees.new"), tree.file("resources/contrees")));
    QCOMPARE(table.lookup(QStringLiteral("FG5AB")), QStringLiteral("La Reunio2"));
}

void TestEntityTable::failureStopsTheSearch_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("fails");

    // ^F matches and gives France; ^FR( cannot be compiled, so the search ends there with a
    // failure and the valid ^FR after it is not tried. The answer found so far is still returned.
    QTest::newRow("invalid pattern stops before later matches")
        << QStringList{"^F", "^FR(", "^FR"} << QStringList{"France", "bad", "Reunion"} << "FR5AB" << "France" << true;
    QTest::newRow("invalid pattern fails every lookup")
        << QStringList{"^F", "[", "^G"} << QStringList{"France", "bad", "England"} << "G4ABC" << "" << true;
    // FR5AB also matches ^FR5, the third pattern, but there are only two records: the answer stays
    // at the second and the failure is told. In the next row F5AB matches only ^F, so the gap is
    // not met and nothing fails.
    QTest::newRow("missing record line stops at the match")
        << QStringList{"^F", "^FR", "^FR5"} << QStringList{"France", "Reunion"} << "FR5AB" << "Reunion" << true;
    QTest::newRow("missing record line not reached")
        << QStringList{"^F", "^FR", "^FR5"} << QStringList{"France", "Reunion"} << "F5AB" << "France" << false;
}

void TestEntityTable::failureStopsTheSearch()
{
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, records);
    QFETCH(QString, call);
    QFETCH(QString, expected);
    QFETCH(bool, fails);
    TestDataTree tree;
    tree.writeFile("resources/prefixes", lines(patterns));
    tree.writeFile("resources/contrees", lines(records));
    QString failure;
    QCOMPARE(EntityTable::lookupLiteral(call, tree.file("resources/prefixes"), tree.file("resources/contrees"), &failure),
             expected);
    QCOMPARE(!failure.isEmpty(), fails);
    // The indexed table answers the same (and writes the failure line to standard output).
    QCOMPARE(LookupEntity(call), expected);
}

void TestEntityTable::indexGivesTheLiteralAnswer()
{
    // Patterns of every shape the index knows, and shapes it must leave to the engine.
    const QStringList patterns{
        "",                          // matches everything
        "^F",
        "^<?(FR|FG)",
        "^FR5[A-Z]*$",
        "/(P|M)$",
        "^AB?",                      // quantifier on the literal
        "^(K|W)?X",                  // optional group
        "^A|B",                      // alternation at the top level
        "(?i)^dl",                   // inline option
        "^<?(DL|DK)[0-9]",
        "[0-9]/EA8$",
        "^TK",
        "^<?(F5ABC|F6XYZ)>?$",
        "/(EA8|KH6)[0-9]?>?$",
        "^",
        "^<?KH6",
        "/(AM|MM)[0-9]?>?$",
        "^KH6$",
        "^(VE3ABC/1|VE3ABC)$",
    };
    QStringList records;
    for (int i = 0; i < patterns.size(); ++i)
        records << QStringLiteral("r%1").arg(i);
    TestDataTree tree;
    tree.writeFile("resources/prefixes", lines(patterns));
    tree.writeFile("resources/contrees", lines(records));
    EntityTable table(tree.file("resources/prefixes"), tree.file("resources/contrees"));
    // The ends of the calls matter because $ in Perl-style patterns also matches before one final
    // line feed. KH6 and KH6 with one line feed match ^KH6$ and give r17; with two line feeds, or
    // with > at the end, ^<?KH6 is the last match and gives r15. VE3ABC/1 gives r18, while VE3ABC/
    // falls back to r14, the bare ^.
    const QStringList calls{
        "F5ABC", "FR5AB", "FR5ABC/P", "<FR5AB>", "A1", "B2", "AB1", "X1", "KX1", "WX1", "QX1", "dl1abc",
        "DL1ABC", "DK1ABC/EA8", "G4ABC/EA8", "TK5X", "F6XYZ", "<F6XYZ>", "F6XYZ/M", "W1AW/KH6", "W1AW/KH61",
        "KH6/W1AW", "<KH6/W1AW>", "K1ABC/MM", "K1ABC/MM2>", "", "/", "<", "<>", "//", "G4ABC/M/P", "ZZZ",
        "F6XYZ\n", "<F6XYZ>\n", "F6XYZ>>", "<F6XYZ", "F6XYZ>", "<<F6XYZ>", "KH6", "KH6\n", "KH6>", "KH6\n\n",
        "VE3ABC/1", "VE3ABC/1\n", "VE3ABC/",
    };
    for (const QString &call : calls) {
        QString failure;
        const QString literal =
            EntityTable::lookupLiteral(call, tree.file("resources/prefixes"), tree.file("resources/contrees"), &failure);
        QVERIFY(failure.isEmpty());
        QVERIFY2(table.lookup(call) == literal, qPrintable(call + QStringLiteral(" -> ") + literal));
    }
    QCOMPARE(table.loadCount(), 1);
}

QTEST_GUILESS_MAIN(TestEntityTable)
#include "TestEntityTable.moc"
