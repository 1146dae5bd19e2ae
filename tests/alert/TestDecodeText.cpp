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
    void answerToMe_data();
    void answerToMe();
    void formatReport_data();
    void formatReport();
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
    DecodeFilter filter;
    const auto roles = RolesFromWords(DecodeWords(message));
    QVERIFY(roles);
    const auto left = filter.FilterDecode(roles->first, roles->call, onlyCQ, QStringLiteral("Q9ME"));
    QCOMPARE(left.has_value(), tile);
    if (tile)
        QCOMPARE(*left, 0);
    QCOMPARE(filter.TileLeft(), 0); // deciding takes no room
}

void TestDecodeText::tilesOfOnePeriodGoSideBySide()
{
    QList<int> lefts;
    DecodeFilter filter;
    // As the board does: a tile at the place decided, then the room taken.
    const auto decode = [&](const QString &first, const QString &call) {
        if (const auto left = filter.FilterDecode(first, call, false, QStringLiteral("Q9ME"))) {
            lefts << *left;
            filter.tileBuilt();
        }
    };
    decode("CQ", "Q1ABC");
    decode("CQ", "RRR"); // no tile, no room taken
    decode("CQ", "Q2XYZ");
    decode("CQ", "Q3DEF");
    QCOMPARE(lefts, (QList<int>{0, 124, 248}));
    filter.resetTileLeft();
    decode("CQ", "Q4GHI");
    QCOMPARE(lefts.last(), 0);
    QCOMPARE(filter.TileLeft(), 124);
}

void TestDecodeText::failingTileDoesNotAdvance()
{
    DecodeFilter filter;
    QCOMPARE(filter.FilterDecode("CQ", "Q1ABC", false, {}), std::optional<int>(0));
    filter.tileBuilt();
    // The tile of Q0BAD failed: the board never calls tileBuilt, the next goes to the same place.
    QCOMPARE(filter.FilterDecode("CQ", "Q0BAD", false, {}), std::optional<int>(124));
    QCOMPARE(filter.FilterDecode("CQ", "Q2XYZ", false, {}), std::optional<int>(124));
}

namespace {

// The QSO entry window as ParseAnswerToMe sees it, with a heard-locators file of two calls.
class FakeAnswerTarget : public AnswerTarget {
public:
    QString loc, report, timeOff;
    bool logEnabled = false;
    QStringList lookups;
    QString locator() const override { return loc; }
    void setLocator(const QString &l) override { loc = l; }
    void setReportReceived(const QString &r) override { report = r; }
    void lookupHeardLocator(const QString &call) override
    {
        lookups << call;
        if (call.compare("Q1ABC", Qt::CaseInsensitive) == 0)
            loc = "JN05";
    }
    void setTimeOff(const QString &t) override { timeOff = t; }
    void enableLogButton() override { logEnabled = true; }
};

} // namespace

void TestDecodeText::answerToMe_data()
{
    QTest::addColumn<QString>("third");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("locatorBefore");
    QTest::addColumn<QString>("locator");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("lookedUp");
    QTest::addColumn<QString>("timeOff");
    QTest::newRow("locator") << "JN05" << "Q1ABC" << "" << "JN05" << "" << false << "";
    QTest::newRow("longer locator keeps four") << "JN05AB" << "Q1ABC" << "" << "JN05" << "" << false << "";
    QTest::newRow("locator replaces") << "IO91" << "Q1ABC" << "JN05" << "IO91" << "" << false << "";
    QTest::newRow("locator past R is none") << "SS12" << "Q1ABC" << "" << "" << "" << false << "";
    QTest::newRow("R-07 with empty locator") << "R-07" << "Q1ABC" << "" << "JN05" << "-07" << true << "";
    QTest::newRow("report with locator known") << "-12" << "Q1ABC" << "KN73" << "KN73" << "-12" << false << "";
    QTest::newRow("report of an unheard call") << "R+05" << "Q7NEW" << "" << "" << "+05" << true << "";
    QTest::newRow("report out of range") << "-45" << "Q1ABC" << "" << "" << "" << false << "";
    QTest::newRow("RR73") << "RR73" << "Q1ABC" << "" << "" << "" << false << "2207";
    QTest::newRow("73") << "73" << "Q1ABC" << "IO91" << "IO91" << "" << false << "2207";
    QTest::newRow("KN73 is locator and 73") << "KN73" << "Q1ABC" << "" << "KN73" << "" << false << "2207";
    QTest::newRow("RRR") << "RRR" << "Q1ABC" << "" << "" << "" << false << "";
}

void TestDecodeText::answerToMe()
{
    QFETCH(QString, third);
    QFETCH(QString, call);
    QFETCH(QString, locatorBefore);
    QFETCH(QString, timeOff);
    FakeAnswerTarget target;
    target.loc = locatorBefore;
    ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(22, 7, 59), Qt::UTC));
    ParseAnswerToMe(third, call, target, clock);
    QTEST(target.loc, "locator");
    QTEST(target.report, "report");
    QTEST(!target.lookups.isEmpty(), "lookedUp");
    QCOMPARE(target.timeOff, timeOff);
    QCOMPARE(target.logEnabled, !timeOff.isEmpty());
}

void TestDecodeText::formatReport_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("report");
    QTest::newRow("-5") << "-5" << "-05";
    QTest::newRow("7") << "7" << "+07";
    QTest::newRow("15") << "15" << "+15";
    QTest::newRow("-12") << "-12" << "-12";
    QTest::newRow("+07") << "+07" << "+07";
    QTest::newRow("+5 keeps one sign") << "+5" << "+05";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("too long") << "-123" << "";
}

void TestDecodeText::formatReport()
{
    QFETCH(QString, text);
    QTEST(FormatReport(text), "report");
}

QTEST_GUILESS_MAIN(TestDecodeText)
#include "TestDecodeText.moc"
