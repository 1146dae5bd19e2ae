/*
 * Checks how a decoded message becomes a decision to show a tile, with plain function calls and no
 * window. The text is split into words, the words give up to three roles (first, call, third), and
 * the first word and the call then go through the filter. Each stage has its own table of rows,
 * and the role and filter tests run the earlier stages for real, so a fault in the splitting shows
 * up there too. Mode codes and the callsign pattern are tested by themselves. The tests share no
 * state and can run in any order.
 */
#include "alert/DecodeText.h"
#include "settings/Clock.h"
#include "settings/KelvoranError.h"

#include <QTest>

class TestDecodeText : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: words() runs once for each row that words_data() adds, so
    // renaming one of the two breaks the link.
    void words_data();
    void words();
    void roles_data();
    void roles();
    void modeFromCode_data();
    void modeFromCode();
    void callsignPattern_data();
    void callsignPattern();
    void filter_data();
    void filter();
};

void TestDecodeText::words_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("words");
    // The last entry is always the whole message, so three words give a list of four. Later code
    // must not take that entry for a word.
    QTest::newRow("three words") << "CQ Q1ABC JN05" << QStringList{"CQ", "Q1ABC", "JN05", "CQ Q1ABC JN05"};
    // A run of separators yields no empty words, while the whole text at the end keeps its spacing
    // unchanged.
    QTest::newRow("runs of spaces and controls")
        << "  CQ \t Q1ABC\r\nJN05  " << QStringList{"CQ", "Q1ABC", "JN05", "  CQ \t Q1ABC\r\nJN05  "};
    QTest::newRow("one word") << "CQ" << QStringList{"CQ", "CQ"};
    // No words at all still leaves one entry, the empty message itself.
    QTest::newRow("empty") << "" << QStringList{""};
    // Quotes group words and are dropped from the word, but stay in the whole text.
    QTest::newRow("quoted word") << "CQ \"A B\" C" << QStringList{"CQ", "A B", "C", "CQ \"A B\" C"};
    QTest::newRow("unclosed quote") << "CQ \"A B" << QStringList{"CQ", "A B", "CQ \"A B"};
    QTest::newRow("non-breaking space is no separator")
        << QString("CQ Q1ABC\u00A0X") << QStringList{"CQ", QString("Q1ABC\u00A0X"), QString("CQ Q1ABC\u00A0X")};
}

void TestDecodeText::words()
{
    QFETCH(QString, message);
    QFETCH(QStringList, words);
    QCOMPARE(DecodeWords(message), words);
}

void TestDecodeText::roles_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("third");
    QTest::newRow("CQ") << "CQ Q1ABC JN05" << true << "CQ" << "Q1ABC" << "JN05";
    // DX is stepped over: the call comes from the third word and the locator from the fourth.
    QTest::newRow("CQ DX four words") << "CQ DX Q1ABC JN05" << true << "CQ" << "Q1ABC" << "JN05";
    // A message that ends at the call has no third word: the whole text is never taken for one
    // (it was logged as the locator of "CQ DX K1DXB").
    QTest::newRow("CQ DX three words") << "CQ DX Q1ABC" << true << "CQ" << "Q1ABC" << "";
    QTest::newRow("two words") << "Q1ABC Q2XYZ" << true << "Q1ABC" << "Q2XYZ" << "";
    QTest::newRow("CQ without locator") << "CQ Q1ABC" << true << "CQ" << "Q1ABC" << "";
    QTest::newRow("report") << "Q2XYZ Q1ABC R-07" << true << "Q2XYZ" << "Q1ABC" << "R-07";
    // Behind the call, DX is an ordinary third word.
    QTest::newRow("dx only as second word") << "CQ Q1ABC DX" << true << "CQ" << "Q1ABC" << "DX";
    // Not being recognised, "dx" lands in the call's place and pushes Q1ABC to third.
    QTest::newRow("dx is case-sensitive") << "CQ dx Q1ABC" << true << "CQ" << "dx" << "Q1ABC";
    // Directed CQs: a modifier of one to four letters stands where "DX" does.
    for (const char *modifier : {"POTA", "NA", "TEST", "SOTA", "FD", "E", "WW"})
        QTest::addRow("CQ %s", modifier) << QStringLiteral("CQ %1 Q1ABC JN05").arg(QLatin1String(modifier)) << true
                                         << "CQ" << "Q1ABC" << "JN05";
    QTest::newRow("CQ POTA three words") << "CQ POTA Q1ABC" << true << "CQ" << "Q1ABC" << "";
    QTest::newRow("five letters is no modifier") << "CQ ABCDE Q1ABC JN05" << true << "CQ" << "ABCDE" << "Q1ABC";
    QTest::newRow("modifier only after CQ") << "QRZ POTA Q1ABC JN05" << true << "QRZ" << "POTA" << "Q1ABC";
    QTest::newRow("modifier in lower case") << "CQ pota Q1ABC JN05" << true << "CQ" << "pota" << "Q1ABC";
    // With nothing after it, the modifier itself is returned as the call; compare "Q1ABC DX"
    // below, which gives no roles.
    QTest::newRow("CQ POTA names no call") << "CQ POTA" << true << "CQ" << "POTA" << "";
    QTest::newRow("one word") << "CQ" << false << "" << "" << "";
    QTest::newRow("empty") << "" << false << "" << "" << "";
    QTest::newRow("message ends at DX") << "Q1ABC DX" << false << "" << "" << "";
}

void TestDecodeText::roles()
{
    QFETCH(QString, message);
    QFETCH(bool, present);
    const auto roles = RolesFromWords(DecodeWords(message));
    QCOMPARE(roles.has_value(), present);
    // An empty optional must not be dereferenced, so the three texts in rows marked false are
    // never compared.
    if (!present)
        return;
    QTEST(roles->first, "first");
    QTEST(roles->call, "call");
    QTEST(roles->third, "third");
}

void TestDecodeText::modeFromCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("mode");
    QTest::newRow("#") << "#" << "JT65";
    QTest::newRow("@") << "@" << "JT9";
    QTest::newRow("~") << "~" << "FT8";
    QTest::newRow("FT4 +") << "+" << "FT4";
    QTest::newRow("Q65 :") << ":" << "Q65";
    QTest::newRow("FST4 `") << "`" << "FST4";
    QTest::newRow("MSK144 &") << "&" << "MSK144";
    QTest::newRow("MSK144 ^") << "^" << "MSK144";
    QTest::newRow("JT4 $") << "$" << "JT4";
    // One letter may follow "$"; "$CC" in the next row is one too many and gives an empty mode.
    QTest::newRow("JT4 with its sub-mode letter") << "$C" << "JT4";
    QTest::newRow("JT4 with more than a letter") << "$CC" << "";
    QTest::newRow("unknown *") << "*" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("doubled") << "~~" << "";
}

void TestDecodeText::modeFromCode()
{
    QFETCH(QString, code);
    // QTEST fetches the expected value from the named column itself, so only the input needs
    // QFETCH.
    QTEST(ModeFromCode(code), "mode");
}

void TestDecodeText::callsignPattern_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("matches");
    QTest::newRow("plain") << "Q1ABC" << true;
    QTest::newRow("digit first") << "3Z9ABC" << true;
    QTest::newRow("two letters two digits") << "QQ12A" << true;
    QTest::newRow("suffix not examined") << "Q1ABC/P" << true;
    QTest::newRow("prefix with slash") << "F/Q1ABC" << true;
    // A slash between word characters is enough, even with no letter.
    QTest::newRow("slash with digits only") << "12/34" << true;
    QTest::newRow("roger") << "RRR" << false;
    QTest::newRow("free text") << "TNX" << false;
    QTest::newRow("locator") << "JN05" << false;
    QTest::newRow("lower case") << "q1abc" << false;
    QTest::newRow("three letters before digit") << "QQQ1ABC" << false;
    QTest::newRow("anchored at start") << "<Q1ABC>" << false;
    // The slash form may match anywhere in the text, so the bracket that rules out "<Q1ABC>" does
    // no harm here.
    QTest::newRow("hashed call with slash") << "<Q1ABC/P>" << true;
    // "A/B" matches after the accented letter, which is skipped. In the next row, nothing but
    // accented letters surrounds the slash, so there is no match.
    QTest::newRow("slash pattern found inside") << QString("\u00C9A/B") << true;
    QTest::newRow("non-ASCII letters are not word characters") << QString("\u00C9/\u00C9") << false;
    QTest::newRow("empty") << "" << false;
}

void TestDecodeText::callsignPattern()
{
    QFETCH(QString, call);
    QTEST(MatchesCallsignPattern(call), "matches");
}

void TestDecodeText::filter_data()
{
    QTest::addColumn<bool>("onlyCQ");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("tile");
    QTest::newRow("CQ, filter off") << false << "CQ Q1ABC JN05" << true;
    QTest::newRow("QRZ, filter off") << false << "QRZ Q1ABC JN05" << true;
    QTest::newRow("between others, filter off") << false << "Q2XYZ Q1ABC -07" << true;
    QTest::newRow("CQ, filter on") << true << "CQ Q1ABC JN05" << true;
    QTest::newRow("CQ DX, filter on") << true << "CQ DX Q1ABC JN05" << true;
    QTest::newRow("QRZ, filter on") << true << "QRZ Q1ABC JN05" << false;
    QTest::newRow("between others, filter on") << true << "Q2XYZ Q1ABC -07" << false;
    QTest::newRow("to me, filter on") << true << "Q9ME Q1ABC -07" << true;
    // The operator's call is compared with case: "q9me" is not Q9ME.
    QTest::newRow("to me in lower case, filter on") << true << "q9me Q1ABC -07" << false;
    QTest::newRow("CQ POTA, filter on") << true << "CQ POTA Q1ABC JN05" << true;
    QTest::newRow("CQ TEST, filter off") << false << "CQ TEST Q1ABC JN05" << true;
    // Even with the filter off, the call must fit the callsign pattern, and RRR has neither digit
    // nor slash.
    QTest::newRow("not a call") << false << "CQ RRR JN05" << false;
    QTest::newRow("free text") << false << "TNX FER QSO" << false;
}

void TestDecodeText::filter()
{
    QFETCH(bool, onlyCQ);
    QFETCH(QString, message);
    QFETCH(bool, tile);
    const auto roles = RolesFromWords(DecodeWords(message));
    // Stops the row before the dereference below, so every message in the table needs at least a
    // first word and a call.
    QVERIFY(roles);
    QCOMPARE(FilterDecode(roles->first, roles->call, onlyCQ, QStringLiteral("Q9ME")), tile);
}

// The guiless main creates a QCoreApplication, which is enough for text functions and needs no
// display.
QTEST_GUILESS_MAIN(TestDecodeText)
#include "TestDecodeText.moc"
