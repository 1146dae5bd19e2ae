#include "alert/DecodeText.h"
#include "settings/Clock.h"
#include "settings/KelvoranError.h"

#include <QTest>

class TestDecodeText : public QObject {
    Q_OBJECT
private slots:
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
    void tilesOfOnePeriodGoSideBySide();
    void failingTileDoesNotAdvance();
    void formatFrequency_data();
    void formatFrequency();
};

void TestDecodeText::words_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("three words") << "CQ Q1ABC JN05" << QStringList{"CQ", "Q1ABC", "JN05", "CQ Q1ABC JN05"};
    QTest::newRow("runs of spaces and controls")
        << "  CQ \t Q1ABC\r\nJN05  " << QStringList{"CQ", "Q1ABC", "JN05", "  CQ \t Q1ABC\r\nJN05  "};
    QTest::newRow("one word") << "CQ" << QStringList{"CQ", "CQ"};
    QTest::newRow("empty") << "" << QStringList{""};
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
    QTest::newRow("CQ DX four words") << "CQ DX Q1ABC JN05" << true << "CQ" << "Q1ABC" << "JN05";
    QTest::newRow("CQ DX three words") << "CQ DX Q1ABC" << true << "CQ" << "Q1ABC" << "CQ DX Q1ABC";
    QTest::newRow("two words") << "Q1ABC Q2XYZ" << true << "Q1ABC" << "Q2XYZ" << "Q1ABC Q2XYZ";
    QTest::newRow("report") << "Q2XYZ Q1ABC R-07" << true << "Q2XYZ" << "Q1ABC" << "R-07";
    QTest::newRow("dx only as second word") << "CQ Q1ABC DX" << true << "CQ" << "Q1ABC" << "DX";
    QTest::newRow("dx is case-sensitive") << "CQ dx Q1ABC" << true << "CQ" << "dx" << "Q1ABC";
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
    QTest::newRow("FT4 +") << "+" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("doubled") << "~~" << "";
}

void TestDecodeText::modeFromCode()
{
    QFETCH(QString, code);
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
    QTest::newRow("slash with digits only") << "12/34" << true;
    QTest::newRow("roger") << "RRR" << false;
    QTest::newRow("free text") << "TNX" << false;
    QTest::newRow("locator") << "JN05" << false;
    QTest::newRow("lower case") << "q1abc" << false;
    QTest::newRow("three letters before digit") << "QQQ1ABC" << false;
    QTest::newRow("anchored at start") << "<Q1ABC>" << false;
    QTest::newRow("hashed call with slash") << "<Q1ABC/P>" << true;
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
    QTest::newRow("to me in lower case, filter on") << true << "q9me Q1ABC -07" << false;
    QTest::newRow("not a call") << false << "CQ RRR JN05" << false;
    QTest::newRow("free text") << false << "TNX FER QSO" << false;
}

void TestDecodeText::filter()
{
    QFETCH(bool, onlyCQ);
    QFETCH(QString, message);
    QFETCH(bool, tile);
    QStringList built;
    DecodeFilter filter([&] { return onlyCQ; }, [] { return QStringLiteral("Q9ME"); },
                        [&](const QString &first, const QString &call, const QString &mode, const QString &third,
                            int left, int snr) {
                            built << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(first, call, mode, third).arg(left).arg(snr);
                        });
    const auto roles = RolesFromWords(DecodeWords(message));
    QVERIFY(roles);
    QCOMPARE(filter.FilterDecode(roles->first, roles->call, QStringLiteral("FT8"), roles->third, -12), tile);
    QCOMPARE(built.size(), tile ? 1 : 0);
    QCOMPARE(filter.TileLeft(), tile ? 124 : 0);
    if (tile)
        QCOMPARE(built[0], QStringLiteral("%1|%2|FT8|%3|0|-12").arg(roles->first, roles->call, roles->third));
}

void TestDecodeText::tilesOfOnePeriodGoSideBySide()
{
    QList<int> lefts;
    DecodeFilter filter([] { return false; }, [] { return QStringLiteral("Q9ME"); },
                        [&](const QString &, const QString &, const QString &, const QString &, int left, int) {
                            lefts << left;
                        });
    filter.FilterDecode("CQ", "Q1ABC", "FT8", "JN05", 0);
    filter.FilterDecode("CQ", "RRR", "FT8", "JN05", 0); // no tile, no room taken
    filter.FilterDecode("CQ", "Q2XYZ", "FT8", "JO31", 0);
    filter.FilterDecode("CQ", "Q3DEF", "FT8", "IO91", 0);
    QCOMPARE(lefts, (QList<int>{0, 124, 248}));
    filter.resetTileLeft();
    filter.FilterDecode("CQ", "Q4GHI", "FT8", "KN73", 0);
    QCOMPARE(lefts.last(), 0);
    QCOMPARE(filter.TileLeft(), 124);
}

void TestDecodeText::failingTileDoesNotAdvance()
{
    QList<int> lefts;
    DecodeFilter filter([] { return false; }, [] { return QString(); },
                        [&](const QString &, const QString &call, const QString &, const QString &, int left, int) {
                            lefts << left;
                            if (call == QLatin1String("Q0BAD"))
                                throw KelvoranError("no entity");
                        });
    filter.FilterDecode("CQ", "Q1ABC", "FT8", "JN05", 0);
    QVERIFY_THROWS_EXCEPTION(KelvoranError, filter.FilterDecode("CQ", "Q0BAD", "FT8", "JN05", 0));
    QCOMPARE(filter.TileLeft(), 124);
    filter.FilterDecode("CQ", "Q2XYZ", "FT8", "JO31", 0);
    QCOMPARE(lefts, (QList<int>{0, 124, 124}));
}

void TestDecodeText::formatFrequency_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("frequency");
    QTest::newRow("20 m") << "14074000" << "14.074";
    QTest::newRow("40 m") << "7074000" << "7.074";
    QTest::newRow("2 m") << "144174000" << "144.174";
    QTest::newRow("630 m") << "474200" << ".474";
    QTest::newRow("empty") << "" << ".";
}

void TestDecodeText::formatFrequency()
{
    QFETCH(QString, text);
    QTEST(FormatFrequency(text), "frequency");
}

QTEST_GUILESS_MAIN(TestDecodeText)
#include "TestDecodeText.moc"
