/*
 * Tests how WSJT-X datagrams are parsed into messages, how messages become log lines, and which
 * bytes the outgoing requests consist of. Input comes from fixture files, handwritten hex and the
 * build functions. Parse tests mainly run parseDatagram() and compare the text from describe();
 * request tests compare bytes and then read them back with parseOutgoing(). Several tests cut or
 * patch datagrams at fixed byte offsets, which hold only while the fixtures and the header layout
 * stay as they are. The locale tests change the process-wide default locale, so they must restore
 * it even when a comparison fails.
 */
#include "wsjtx/Codec.h"
#include "wsjtx/UdpLog.h"
#include "wsjtx/WsjtxMessages.h"
#include "WsjtxFixtures.h"
#include "settings/KelvoranError.h"

#include <QtTest>

using namespace wsjtx;

// Each message as its UDP log line ("Heartbeat" for a heartbeat, which has none).
static QStringList describe(const ParsedDatagram &parsed)
{
    // Lines keep the order of the parsed messages; the rows with several messages in one datagram
    // depend on that.
    QStringList lines;
    for (const Message &m : parsed.messages)
        std::visit(
            [&](const auto &msg) {
                using T = std::decay_t<decltype(msg)>;
                // The choice is made at compile time because each line function takes its own
                // message type. A type added to the variant without a branch here falls to the
                // last else, and compiles only if it has a type member that unrecognizedLine()
                // accepts.
                if constexpr (std::is_same_v<T, HeartbeatMessage>)
                    lines << QStringLiteral("Heartbeat");
                else if constexpr (std::is_same_v<T, StatusMessage>)
                    lines << statusLine(msg);
                else if constexpr (std::is_same_v<T, DecodeMessage>)
                    lines << decodeLine(msg);
                else if constexpr (std::is_same_v<T, ClearMessage>)
                    lines << clearLine();
                else if constexpr (std::is_same_v<T, QsoLoggedMessage>)
                    lines << qsoLoggedLine(msg);
                else
                    lines << unrecognizedLine(msg.type);
            },
            m);
    return lines;
}

// Lets a DecodeMessage be stored in a QVariant, which a test table column of that type needs. It
// has to stand before the first use in addColumn() or QFETCH.
Q_DECLARE_METATYPE(wsjtx::DecodeMessage)

static DecodeMessage decode(quint32 time, qint32 snr, double dt, quint32 df, const QString &mode, const QString &text)
{
    // Fields not set here, such as id, keep their defaults; a test that cares about them sets them
    // on the result. isNew is true, which is why the expected decode lines begin with "Decode:
    // -1".
    DecodeMessage d;
    d.isNew = true;
    d.time = time;
    d.snr = snr;
    d.deltaTime = dt;
    d.deltaFrequency = df;
    d.mode = mode;
    d.message = text;
    return d;
}

// Qt Test runs each private slot as a test, except that X_data() is called first to fill a table
// and X() then runs once per row. The pairing is by name alone, so both slots have to be renamed
// together.
class TestWsjtxMessages : public QObject {
    Q_OBJECT
private slots:
    void airTextIsOneSafeLine_data();
    void airTextIsOneSafeLine();
    void textsFromTheAirAreCleanedAndCut();
    void datagrams_data();
    void datagrams();
    void statusFields();
    void wholeSessionOfWsjtx();
    void everyCutOfAStatusIsSafe();
    void decodeLineNumbers_data();
    void decodeLineNumbers();
    void qsoLoggedLine_data();
    void qsoLoggedLine();
    void qsoLoggedTimeOn();
    void qsoLoggedTimeOutOfDay_data();
    void qsoLoggedTimeOutOfDay();
    void freeTextBytes();
    void requestBytes_data();
    void requestBytes();
    void statusPeriodAndSubMode();
    void replyFields_data();
    void replyFields();
    void callMatch_data();
    void callMatch();
};

// The line expected for status.hex. Flags print as 0 or -1, not as 0 or 1; statusFields() checks
// the -1 side.
static const QString StatusLine = QStringLiteral(
    "Status: Frequency: 14074000 Mode: FT8 DX Call: K1ABC Report: -6 TX Mode: FT8 TX Enabled: 0 Transmitting: 0 "
    "Decoding: 0 RXDF: 1500 TXDF: 1500 DECall: DL9ABC DEGrid: JO62QM DXGrid: FN42");
// The time, 40620000 ms, appears three times: as 1117, as 11:17:00 and as the raw number. The time
// offset appears twice, rounded after the report and in full before the last number.
static const QString DecodeLine = QStringLiteral("Decode: -1 1117 -7 0 1200 ~ DL9ABC K1ABC FN42 11:17:00 0 40620000");

void TestWsjtxMessages::datagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("complete");

    // Sizes used below: the header with the id "WSJT-X" takes 4 + 4 + 4 + 4 + 6 = 22 bytes. In the
    // decode fixture the text's length starts at byte 48, the 17-character text ends at 69, and
    // two more bytes make 71. In the status fixture the DX grid ends at byte 98.
    const QByteArray heartbeat = wsjtxFixture(QStringLiteral("heartbeat.hex"));
    const QByteArray status = wsjtxFixture(QStringLiteral("status.hex"));
    const QByteArray decodeBytes = wsjtxFixture(QStringLiteral("decode.hex"));

    QTest::newRow("heartbeat fixture") << heartbeat << QStringList{"Heartbeat"} << true;
    QTest::newRow("status fixture") << status << QStringList{StatusLine} << true;
    QTest::newRow("decode fixture") << decodeBytes << QStringList{DecodeLine} << true;
    // Null strings print as empty text, so two spaces follow "DX Call:" and the line ends in a
    // space.
    QTest::newRow("status with null strings")
        << wsjtxFixture(QStringLiteral("status-null-strings.hex"))
        << QStringList{"Status: Frequency: 14074000 Mode: FT8 DX Call:  Report: -15 TX Mode: FT8 TX Enabled: 0 Transmitting: 0 "
                       "Decoding: 0 RXDF: 1500 TXDF: 1500 DECall: DL9ABC DEGrid: JO62QM DXGrid: "}
        << true;
    QTest::newRow("close") << wsjtxFixture(QStringLiteral("close.hex")) << QStringList{"Unrecognized message type:6"}
                           << true;
    QTest::newRow("clear") << buildClear() << QStringList{"Clear"} << true;
    // Type 4 is a request to WSJT-X, so the parser for incoming messages reports just its number,
    // although parseOutgoing() can read it.
    QTest::newRow("reply type 4") << buildReply({}) << QStringList{"Unrecognized message type:4"} << true;
    // The type is read as a signed number: -7 must not show up as 4294967289.
    QTest::newRow("negative type") << buildHeader(-7) << QStringList{"Unrecognized message type:-7"} << true;
    // Scanning resumes where the fields read end, in steps of four bytes: a message is found
    // after another when the fields left unread in front of it are a multiple of four bytes.
    const QByteArray statusRead = status.left(98), decodeRead = decodeBytes.left(69);
    // The decode starts at byte 98, right behind the DX grid. Looking for the optional status
    // fields that may follow the grid must not use up its bytes.
    QTest::newRow("two messages in order") << statusRead + decodeBytes << QStringList{StatusLine, DecodeLine}
                                           << true;
    // The decode ends at 69 and the status starts there; the four zero bytes after the status are
    // one scanning step, so the clear is still found.
    QTest::newRow("three messages in order") << decodeRead + statusRead + hexBytes("00000000") + buildClear()
                                             << QStringList{DecodeLine, StatusLine, "Clear"} << true;
    // Reading the decode ends at 69, but the status starts at 71. Scanning looks at 69, 73 and so
    // on, and steps over its magic number. The datagram still counts as complete.
    QTest::newRow("unaligned second message missed") << decodeBytes + statusRead << QStringList{DecodeLine} << true;
    QTest::newRow("empty") << QByteArray() << QStringList{} << true;
    QTest::newRow("3 bytes") << hexBytes("adbccb") << QStringList{} << true;
    QTest::newRow("no magic") << QByteArray(64, 'x') << QStringList{} << true;
    // Before the first message, too, only offsets that are multiples of four are looked at: one
    // byte of junk hides the decode, four bytes in the next row do not.
    QTest::newRow("magic at an odd offset") << QByteArray("x") + decodeBytes << QStringList{} << true;
    QTest::newRow("magic after junk of 4 bytes") << QByteArray("junk") + decodeBytes << QStringList{DecodeLine}
                                                 << true;
    // Ending right after the magic number, or after the schema as in "header without type", is
    // complete with no messages. A schema of which two bytes are there is a field cut short, so
    // that datagram is not complete.
    QTest::newRow("magic alone") << hexBytes("adbccbda") << QStringList{} << true;
    QTest::newRow("magic and 2 bytes") << hexBytes("adbccbda 0000") << QStringList{} << false;
    // An unsupported schema yields no message and no error; scanning goes on behind it, so the
    // heartbeat in the next row is found.
    QTest::newRow("schema 3 ignored") << hexBytes("adbccbda 00000003 00000000 00000000") << QStringList{} << true;
    QTest::newRow("schema 3 then a message")
        << hexBytes("adbccbda 00000003") + heartbeat << QStringList{"Heartbeat"} << true;
    QTest::newRow("header without type") << hexBytes("adbccbda 00000002") << QStringList{} << true;
    // The id announces 6 bytes and 2 are there. A short string is read as far as it goes, and a
    // heartbeat needs nothing after its id.
    QTest::newRow("id cut short still counts")
        << hexBytes("adbccbda 00000002 00000000 00000006 5753") << QStringList{"Heartbeat"} << true;
    // As a signed length fffffff0 is -16. Unlike a length that is too large, it makes the datagram
    // incomplete and drops the message.
    QTest::newRow("id with negative length") << hexBytes("adbccbda 00000002 00000000 fffffff0") << QStringList{}
                                             << false;
    // 70 bytes end right after TXDF, before the DE call. The fields up to the DX grid are
    // required, so the status is dropped and not reported half filled.
    QTest::newRow("status cut in the middle") << status.left(70) << QStringList{} << false;
    // An incomplete datagram can still carry messages: complete() being false says nothing against
    // those read before the cut.
    QTest::newRow("decode kept before a cut status")
        << decodeRead + status.left(70) << QStringList{DecodeLine} << false;
    // Taking 23 bytes off the 71 removes the text's length, its 17 characters and the two bytes
    // after it. The new length claims 2147483647 bytes; the reader must take the two that exist,
    // "AB", without reserving memory or reading on the strength of the claim.
    QTest::newRow("decode with huge text length")
        << decodeBytes.left(decodeBytes.size() - 23) + hexBytes("7fffffff 4142") << QStringList{
               "Decode: -1 1117 -7 0 1200 ~ AB 11:17:00 0 40620000"} << true;
    // The first 48 bytes end with the mode, so the appended bytes replace the text. c3 opens a
    // two-byte sequence that 28 cannot continue: it becomes U+FFFD, and "(" and "A" are kept.
    QTest::newRow("string with invalid utf-8")
        << buildDecode(decode(0, 0, 0, 0, "~", QString())).left(48) + hexBytes("00000003 c3 28 41 0000")
        << QStringList{"Decode: -1 0000 0 0 0 ~ \uFFFD(A 00:00:00 0 0"} << true;
}

void TestWsjtxMessages::datagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, lines);
    QFETCH(bool, complete);
    const ParsedDatagram parsed = parseDatagram(datagram);
    // Both results are needed: the rows "no magic" and "status cut in the middle" each give no
    // lines, and only complete() tells them apart.
    QCOMPARE(describe(parsed), lines);
    QCOMPARE(parsed.complete(), complete);
}

void TestWsjtxMessages::statusFields()
{
    const ParsedDatagram parsed = parseDatagram(wsjtxFixture(QStringLiteral("status.hex")));
    // A failed QCOMPARE leaves the test function at once, so this check also guards the access to
    // messages[0] below.
    QCOMPARE(parsed.messages.size(), size_t(1));
    const auto &s = std::get<StatusMessage>(parsed.messages[0]);
    QCOMPARE(s.id, QStringLiteral("WSJT-X"));
    QCOMPARE(s.frequency, quint64(14074000));
    QCOMPARE(s.dxCall, QStringLiteral("K1ABC"));
    QCOMPARE(s.rxDF, 1500);
    QCOMPARE(s.dxGrid, QStringLiteral("FN42"));
    // What the program writes reads back the same.
    StatusMessage t = s;
    // The copy covers what the fixture does not have: a set flag and a negative offset, which has
    // to survive the trip as a signed number.
    t.transmitting = true;
    t.txDF = -3;
    const auto again = parseDatagram(buildStatus(t));
    QCOMPARE(describe(again), QStringList{statusLine(t)});
    QVERIFY(statusLine(t).contains(QStringLiteral(" Transmitting: -1 ")));
}

void TestWsjtxMessages::wholeSessionOfWsjtx()
{
    QFile file(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/wsjtx/fixtures/wsjtx-2.6.1-session.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList kinds;
    while (!file.atEnd()) {
        // Each line must hold exactly four fields separated by single spaces. The third is the
        // datagram's size in bytes and the fourth its hex, so a damaged hex string shows up as a
        // size mismatch before parsing is blamed. A blank line fails the test.
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        QCOMPARE(fields.size(), 4);
        const QByteArray datagram = QByteArray::fromHex(fields[3]);
        QCOMPARE(datagram.size(), fields[2].toInt());
        const ParsedDatagram parsed = parseDatagram(datagram);
        QVERIFY(parsed.complete());
        QCOMPARE(parsed.messages.size(), size_t(1));
        // Keeps the text before the first colon: "Decode: -1 1117 ..." gives "Decode", and
        // "Heartbeat", which has no colon, stays whole. The parsed message count was checked
        // above, so first() has a line to return.
        kinds << describe(parsed).first().section(QLatin1Char(':'), 0, 0);
    }
    QCOMPARE(kinds.count(QStringLiteral("Status")), 9);
    QCOMPARE(kinds.count(QStringLiteral("Decode")), 4);
    QCOMPARE(kinds.count(QStringLiteral("Heartbeat")), 2);
    // The session ends with a message of a type that has no structure of its own here; it must be
    // reported and not lost.
    QCOMPARE(kinds.last(), QStringLiteral("Unrecognized message type"));
}

void TestWsjtxMessages::everyCutOfAStatusIsSafe()
{
    // Every prefix of two messages: what was complete is kept, nothing else, never a crash.
    const QByteArray both = wsjtxFixture(QStringLiteral("decode.hex")) + wsjtxFixture(QStringLiteral("status.hex"));
    // Both ends are included: 0 is the empty datagram and both.size() the uncut pair.
    for (qsizetype n = 0; n <= both.size(); ++n) {
        const QByteArray cut = both.left(n); // a copy: sanitizers see reads past its end
        const ParsedDatagram parsed = parseDatagram(cut);
        QVERIFY(parsed.messages.size() <= 2);
        // The decode fixture is 71 bytes long. From there until 70 bytes of the status are
        // present, the decode is whole and the status is not, so exactly one message is right.
        if (n >= 71 && n < 71 + 70)
            QCOMPARE(parsed.messages.size(), size_t(1));
    }
}

void TestWsjtxMessages::decodeLineNumbers_data()
{
    QTest::addColumn<double>("dt");
    QTest::addColumn<quint32>("time");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("line");
    // Row values must have exactly the column's type, hence the u suffix for the quint32 column.
    // 0.1f widened to double is 0.10000000149011612: the short form shows 0.1, the full form keeps
    // the digits.
    QTest::newRow("dt 0.1 as a float") << double(0.1f) << 40620000u << "C"
                                       << "Decode: -1 1117 -3 0.1 800 ~ CQ Q1ABC JN05 11:17:00 0.10000000149011612 40620000";
    QTest::newRow("negative dt") << -0.5 << 0u << "C" << "Decode: -1 0000 -3 -0.5 800 ~ CQ Q1ABC JN05 00:00:00 -0.5 0";
    // 12.3456 becomes 12.35 in the short form, that is four significant digits. The time is the
    // last millisecond of the day and is cut to 23:59:59, not rounded up to 24:00:00.
    QTest::newRow("four digits") << 12.3456 << 86399999u << "C"
                                 << "Decode: -1 2359 -3 12.35 800 ~ CQ Q1ABC JN05 23:59:59 12.3456 86399999";
    // The lines are read by scripts: a decimal point where the locale writes a comma.
    QTest::newRow("French locale") << 1.5 << 3600000u << "fr_FR"
                                   << "Decode: -1 0100 -3 1.5 800 ~ CQ Q1ABC JN05 01:00:00 1.5 3600000";
    QTest::newRow("German locale") << -2.25 << 3600000u << "de_DE"
                                   << "Decode: -1 0100 -3 -2.25 800 ~ CQ Q1ABC JN05 01:00:00 -2.25 3600000";
}

void TestWsjtxMessages::decodeLineNumbers()
{
    QFETCH(double, dt);
    QFETCH(quint32, time);
    QFETCH(QString, locale);
    QFETCH(QString, line);
    // A default-constructed QLocale takes the current default, so this saves it for restoring.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const DecodeMessage d = decode(time, -3, dt, 800, QStringLiteral("~"), QStringLiteral("CQ Q1ABC JN05"));
    const QString shown = decodeLine(d);
    // Restored before comparing, because a failing QCOMPARE returns and would leave the row's
    // locale in force for later tests.
    QLocale::setDefault(before);
    QCOMPARE(shown, line);
}

void TestWsjtxMessages::qsoLoggedLine_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *name : {"C", "fr_FR", "de_DE", "fi_FI"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The month is the English abbreviation whatever the locale.
void TestWsjtxMessages::qsoLoggedLine()
{
    QFETCH(QString, locale);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    // Restores the locale on each way out, including the early return of a failed QCOMPARE below.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QsoLoggedMessage q;
    q.dateTimeOff = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2), Qt::UTC);
    q.dxCall = QStringLiteral("K1ABC");
    q.dxGrid = QStringLiteral("FN42");
    q.frequency = 14074000;
    q.mode = QStringLiteral("FT8");
    q.reportSent = QStringLiteral("-10");
    q.reportReceived = QStringLiteral("-12");
    q.txPower = QStringLiteral("50");
    q.comments = QStringLiteral("tnx");
    q.name = QStringLiteral("Bob");
    // Inside the class this slot's name hides the free function qsoLoggedLine(), so the line is
    // obtained through describe(). That also sends the values through the builder and the parser.
    const ParsedDatagram parsed = parseDatagram(buildQsoLogged(q));
    QCOMPARE(describe(parsed),
             QStringList{"QSO logged: Date:07-Mar-2026 09:05:02 DX Call:K1ABC DX Grid:FN42 Frequency:14074000 "
                         "Mode:FT8 Report sent: -10 Report received:-12 TX Power:50 Comments:tnx Name:Bob"});
}

// WSJT-X's whole message carries the start of the QSO after the name; a message that ends at
// the name is still read, without it.
void TestWsjtxMessages::qsoLoggedTimeOn()
{
    const ParsedDatagram whole = parseDatagram(wsjtxFixture(QStringLiteral("qso-logged.hex")));
    QVERIFY(whole.complete());
    QCOMPARE(whole.messages.size(), size_t(1));
    // A reference into whole, which has to outlive its uses below.
    const auto &q = std::get<QsoLoggedMessage>(whole.messages[0]);
    QCOMPARE(q.dxCall, QStringLiteral("K1ABC"));
    QCOMPARE(q.reportReceived, QStringLiteral("-09"));
    QCOMPARE(q.dateTimeOff, QDateTime(QDate(2026, 12, 15), QTime(14, 18, 10), Qt::UTC));
    QCOMPARE(q.dateTimeOn, QDateTime(QDate(2026, 12, 15), QTime(14, 17, 0), Qt::UTC));

    QByteArray shortened = buildQsoLogged(q);
    // The time on takes an 8-byte Julian day, 4 bytes of milliseconds and 1 byte of time spec.
    // Each empty text is just its 4-byte length, so 13 + 24 = 37 bytes go and the message ends
    // with the name.
    shortened.chop(13 + 6 * 4); // time on and the six texts after it
    const ParsedDatagram cut = parseDatagram(shortened);
    QVERIFY(cut.complete());
    QCOMPARE(cut.messages.size(), size_t(1));
    QCOMPARE(std::get<QsoLoggedMessage>(cut.messages[0]).dxCall, QStringLiteral("K1ABC"));
    QVERIFY(!std::get<QsoLoggedMessage>(cut.messages[0]).dateTimeOn.isValid());
}

// A time of day of 24 h or more is flagged, never carried into the following days.
void TestWsjtxMessages::qsoLoggedTimeOutOfDay_data()
{
    QTest::addColumn<quint32>("offMs");
    QTest::addColumn<quint32>("onMs");
    QTest::addColumn<bool>("offOut");
    QTest::addColumn<bool>("onOut");
    // 86399999 ms is the last valid value and 86400000 the first invalid one. The two bad rows
    // each spoil one time only, so a mixed-up flag is noticed.
    QTest::newRow("both in the day") << 86399999u << 0u << false << false;
    QTest::newRow("time off of 0xFFFFFFFF ms") << 0xFFFFFFFFu << 3600000u << true << false;
    QTest::newRow("time on of exactly 24 h") << 3600000u << 86400000u << false << true;
}

void TestWsjtxMessages::qsoLoggedTimeOutOfDay()
{
    QFETCH(quint32, offMs);
    QFETCH(quint32, onMs);
    QsoLoggedMessage q;
    q.dateTimeOff = QDateTime(QDate(2026, 12, 15), QTime(0, 0), Qt::UTC);
    q.dateTimeOn = q.dateTimeOff;
    q.dxCall = QStringLiteral("K1ABC");
    // The message is built with valid times and patched afterwards, since a QTime cannot hold 24 h
    // or more and the builder could not be given such a value.
    QByteArray bytes = buildQsoLogged(q);
    // The milliseconds follow each Julian day: the time off comes first after the header, the
    // time on (8 + 4 + 1 bytes) before six empty texts at the end.
    const qsizetype offAt = buildHeader(QsoLoggedType, QString::fromLatin1(SenderId)).size() + 8;
    // Counted from the end, so the lengths of the texts in the middle do not matter: 24 bytes of
    // empty texts and 13 of the time on are stepped back over, then 8 of Julian day forward.
    const qsizetype onAt = bytes.size() - 6 * 4 - 13 + 8;
    qToBigEndian(offMs, bytes.data() + offAt);
    qToBigEndian(onMs, bytes.data() + onAt);
    const ParsedDatagram parsed = parseDatagram(bytes);
    QVERIFY(parsed.complete());
    const auto &m = std::get<QsoLoggedMessage>(parsed.messages.at(0));
    QTEST(m.timeOffOutOfRange, "offOut");
    QTEST(m.timeOnOutOfRange, "onOut");
    const QDate day(2026, 12, 15);
    QCOMPARE(m.dateTimeOff.date(), day);
    QCOMPARE(m.dateTimeOn.date(), day);
    // An out-of-range time becomes midnight on the same date; a valid one is kept to the
    // millisecond.
    QCOMPARE(m.dateTimeOff.time().msecsSinceStartOfDay(), m.timeOffOutOfRange ? 0 : int(offMs));
    QCOMPARE(m.dateTimeOn.time().msecsSinceStartOfDay(), m.timeOnOutOfRange ? 0 : int(onMs));
}

void TestWsjtxMessages::freeTextBytes()
{
    // The closing ff is the send flag: true is written as ff, not as 01.
    QCOMPARE(buildFreeText(QStringLiteral("TEST")).toHex(' '),
             hexBytes("adbccbda 00000002 00000009 00000006 57534a542d58 00000004 54455354 ff").toHex(' '));
    Outgoing out;
    // An empty text with send set is a valid request and must read back as such. QString()
    // compares equal to an empty string, so null and empty are not told apart here.
    QVERIFY(parseOutgoing(buildFreeText(QString()), out));
    QCOMPARE(out.type, 9);
    QCOMPARE(out.text, QString());
    QVERIFY(out.send);
}

// The requests to WSJT-X, byte for byte (schema 2, id "WSJT-X"); each reads back as sent.
void TestWsjtxMessages::requestBytes_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("expected");
    const char *header = "adbccbda 00000002";
    const QByteArray id = "00000006 57534a542d58";
    QTest::newRow("Replay") << buildReplay() << hexBytes(QByteArray(header) + " 00000007 " + id);
    QTest::newRow("Halt Tx") << buildHaltTx(false) << hexBytes(QByteArray(header) + " 00000008 " + id + " 00");
    QTest::newRow("Halt Tx, automatic only") << buildHaltTx(true)
                                             << hexBytes(QByteArray(header) + " 00000008 " + id + " ff");
    // Colours as Qt 5.2 streams them: kind 1 (RGB), alpha, red, green, blue, pad, each v * 257.
    QTest::newRow("Highlight Callsign")
        << buildHighlightCallsign(QStringLiteral("K1ABC"), QColor(0xFF, 0x80, 0x00), QColor(0x00, 0x00, 0x01))
        << hexBytes(QByteArray(header) + " 0000000d " + id
                    + " 00000005 4b31414243 01 ffff ffff 8080 0000 0000 01 ffff 0000 0000 0101 0000 ff");
    // Invalid colours, as Qt writes an invalid QColor: the highlight of the call is cleared.
    QTest::newRow("Highlight cleared") << buildHighlightCallsign(QStringLiteral("K1ABC"), QColor(), QColor())
                                       << hexBytes(QByteArray(header) + " 0000000d " + id
                                                   + " 00000005 4b31414243 00 ffff 0000 0000 0000 0000"
                                                     " 00 ffff 0000 0000 0000 0000 ff");
}

void TestWsjtxMessages::requestBytes()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, expected);
    QCOMPARE(datagram.toHex(' '), expected.toHex(' '));
    Outgoing out;
    QVERIFY(parseOutgoing(datagram, out));
    // Rebuilding the datagram from the parsed fields and comparing bytes checks the call, both
    // colours and the flag in one step, including invalid colours.
    if (out.type == HighlightCallsignType) {
        QCOMPARE(buildHighlightCallsign(out.call, out.background, out.foreground, out.highlightLast), datagram);
    } else if (out.type == HaltTxType) {
        QCOMPARE(buildHaltTx(out.autoTxOnly), datagram);
    } else {
        // A replay request has no fields after the id, so its type is all there is to compare.
        QCOMPARE(out.type, int(ReplayType));
    }
}

// WSJT-X 2.6's status carries the sub-mode and the T/R period after the DX grid; a sender that
// stops at the DX grid (older programs) is read as before, and so is one cut inside them.
void TestWsjtxMessages::statusPeriodAndSubMode()
{
    // Returns a default status unless there is exactly one message, so a parse failure appears as
    // a wrong value in the comparisons below and not as a bad index.
    const auto read = [](const QByteArray &datagram) {
        const ParsedDatagram parsed = parseDatagram(datagram);
        return parsed.messages.size() == 1 ? std::get<StatusMessage>(parsed.messages[0]) : StatusMessage{};
    };
    const StatusMessage real = read(wsjtxFixture(QStringLiteral("status.hex")));
    QCOMPARE(real.trPeriod, 0u); // 0xFFFFFFFF: not given
    QVERIFY(real.subMode.isEmpty());
    StatusMessage q65 = real;
    // An id other than the usual one shows that buildStatus() writes the message's own id and not
    // a fixed sender.
    q65.id = QStringLiteral("JTDX");
    q65.mode = QStringLiteral("Q65");
    q65.subMode = QStringLiteral("A");
    q65.trPeriod = 30;
    const QByteArray full = buildStatus(q65);
    QCOMPARE(read(full).trPeriod, 30u);
    QCOMPARE(read(full).subMode, QStringLiteral("A"));
    QCOMPARE(read(full).id, QStringLiteral("JTDX"));
    // Cut after the DX grid (4 + "FN42"), or inside the period: the status stays whole.
    const qsizetype afterGrid = full.indexOf(QByteArray("FN42")) + 4;
    // At 0, 3 and 12 bytes past the grid the period is not fully there. It must read as 0, not as
    // a partial number, while the required fields stay. The search for "FN42" finds the grid
    // because no earlier field contains that text.
    for (qsizetype cut : {afterGrid, afterGrid + 3, afterGrid + 12}) {
        const ParsedDatagram parsed = parseDatagram(full.left(cut));
        QCOMPARE(parsed.messages.size(), size_t(1));
        const auto &s = std::get<StatusMessage>(parsed.messages[0]);
        QCOMPARE(s.dxGrid, QStringLiteral("FN42"));
        QCOMPARE(s.trPeriod, 0u);
    }
}

// The Reply echoes the decode's own fields and its whole text (runs of spaces made one).
void TestWsjtxMessages::replyFields_data()
{
    QTest::addColumn<DecodeMessage>("decode");
    QTest::addColumn<QByteArray>("fields"); // the six fields as the Reply carries them
    // In order: time 026bcfe0 = 40620000, report fffffff9 = -7, time offset as an 8-byte double,
    // 000004b0 = 1200, then the mode and the text, each behind its length. 00000011 is 17, the
    // length of "DL9ABC K1ABC FN42".
    QTest::newRow("cq") << decode(40620000, -7, 0, 1200, QStringLiteral("~"), QStringLiteral("DL9ABC K1ABC FN42"))
                        << hexBytes("026bcfe0 fffffff9 0000000000000000 000004b0 00000001 7e "
                                    "00000011 444c39414243204b31414243 20464e3432");
    // The whole text: WSJT-X takes up the station it names, not the one of "CQ POTA" alone.
    QTest::newRow("directed cq")
        << decode(40620000, -7, 0, 1200, QStringLiteral("~"), QStringLiteral("CQ POTA N0ABC EN34"))
        << hexBytes("026bcfe0 fffffff9 0000000000000000 000004b0 00000001 7e "
                    "00000012 435120504f5441204e30414243 20454e3334");
    // 3fe0000000000000 is 0.5 as a double. The text has 9 characters with its two spaces and 8
    // once they are made one, so the length has to be taken after that step.
    QTest::newRow("dt exactly as sent")
        << decode(40620000, -7, 0.5, 0, QStringLiteral("~"), QStringLiteral("CQ  Q1ABC"))
        << hexBytes("026bcfe0 fffffff9 3fe0000000000000 00000000 00000001 7e 00000008 4351205131414243");
    // An empty mode still takes its 4-byte length of zero; leaving it out would shift the text.
    QTest::newRow("empty mode")
        << decode(40620000, -7, 0, 1200, QString(), QStringLiteral("CQ Q1ABC JN05"))
        << hexBytes("026bcfe0 fffffff9 0000000000000000 000004b0 00000000 0000000d 4351205131414243204a4e3035");
}

void TestWsjtxMessages::replyFields()
{
    // This local variable hides the helper function decode() for the rest of the test.
    QFETCH(DecodeMessage, decode);
    QFETCH(QByteArray, fields);
    const QByteArray reply = buildReply(replyToDecode(decode));
    // 22 bytes are the magic number, schema, type, id length and "WSJT-X". Checking them apart
    // lets the table hold just the fields.
    QCOMPARE(reply.left(22), buildHeader(ReplyType));
    QCOMPARE(reply.mid(22).toHex(' '), fields.toHex(' '));
    Outgoing out;
    QVERIFY(parseOutgoing(reply, out));
    QCOMPARE(out.type, 4);
}

void TestWsjtxMessages::callMatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("match");
    QTest::newRow("caller") << "DL9ABC K1ABC FN42" << "K1ABC" << true;
    // Both calls occur in the text, but only the sender counts, here the second word. Finding the
    // call somewhere in the text is not enough.
    QTest::newRow("called: WSJT-X would take up the caller") << "DL9ABC K1ABC FN42" << "DL9ABC" << false;
    QTest::newRow("directed cq") << "CQ POTA N0ABC EN34" << "N0ABC" << true;
    // Calls are compared as whole words: "Q1AB" is contained in "XQ1AB" but is a different
    // station.
    QTest::newRow("part of a longer call") << "CQ XQ1AB JN05" << "Q1AB" << false;
    QTest::newRow("compound call") << "CQ Q1AB/P" << "Q1AB/P" << true;
    QTest::newRow("runs of spaces") << "CQ   Q1AB  JN05" << "Q1AB" << true;
    // An empty call must match nothing, although an empty string is contained in any text.
    QTest::newRow("empty call") << "DL9ABC K1ABC FN42" << "" << false;
}

void TestWsjtxMessages::callMatch()
{
    QFETCH(QString, text);
    QFETCH(QString, call);
    QFETCH(bool, match);
    QCOMPARE(decodeSentBy(decode(0, 0, 0, 0, QStringLiteral("~"), text), call), match);
}

void TestWsjtxMessages::airTextIsOneSafeLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected");
    // Each unwanted character is replaced by U+FFFD and not removed, so a reader can see that
    // something was there.
    const QString r(QChar::ReplacementCharacter);
    QTest::newRow("plain") << "CQ Q1AB JN05" << 64 << "CQ Q1AB JN05";
    QTest::newRow("line feed") << "CQ\nDecode:" << 64 << "CQ" + r + "Decode:";
    QTest::newRow("carriage return") << "a\rb" << 64 << "a" + r + "b";
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + "b" << 64 << "a" + r + "b";
    QTest::newRow("tab, DEL, NEL") << QStringLiteral("a\tb\x7f\u0085") << 64 << "a" + r + "b" + r + r;
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << 64 << "a" + r + "b";
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << 64 << "a" + r + "b";
    // Format characters are invisible and reorder or hide what is shown.
    QTest::newRow("right-to-left override") << QStringLiteral("CQ \u202EBA1Q") << 64 << "CQ " + r + "BA1Q";
    QTest::newRow("isolates") << QStringLiteral("\u2066A\u2067B\u2068C\u2069") << 64 << r + "A" + r + "B" + r + "C" + r;
    QTest::newRow("embeddings and marks") << QStringLiteral("\u202A\u202B\u202C\u202D\u200E\u200F\u061C") << 64
                                          << QString(7, QChar::ReplacementCharacter);
    QTest::newRow("zero width and byte order mark") << QStringLiteral("K\u200B1\u200DA\uFEFFB\u2060C") << 64
                                                    << "K" + r + "1" + r + "A" + r + "B" + r + "C";
    // U+E0041 lies outside the 16-bit range and takes two QChars in a QString. Both halves are
    // replaced, hence two marks for one character.
    QTest::newRow("tag character, both halves") << QStringLiteral("A\U000E0041B") << 64 << "A" + r + r + "B";
    QTest::newRow("letters of other scripts stay") << QStringLiteral("Ä€ж") << 64 << QStringLiteral("Ä€ж");
    QTest::newRow("cut") << "ABCDEF" << 4 << "ABCD";
    // The limit counts QChars. "AB" plus the emoji is 4, so a limit of 3 would keep half of the
    // pair; the whole pair is dropped and 2 remain. With 4 in the next row it fits.
    QTest::newRow("cut before a surrogate pair") << QStringLiteral("AB\U0001F600") << 3 << "AB";
    QTest::newRow("surrogate pair kept") << QStringLiteral("AB\U0001F600") << 4 << QStringLiteral("AB\U0001F600");
}

void TestWsjtxMessages::airTextIsOneSafeLine()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);
    QCOMPARE(airText(text, max), expected);
}

// Every text of every message read from a datagram: no control character, no overlong text.
void TestWsjtxMessages::textsFromTheAirAreCleanedAndCut()
{
    // The builder has to write these texts as they are, control characters and full length
    // included, or the cleaning in the parser would not be tested.
    DecodeMessage d = decode(40620000, -7, 0.2, 1200, QStringLiteral("~\n"), QStringLiteral("CQ Q1AB JN05\r\n") + QString(65000, 'A'));
    d.id = QStringLiteral("WSJT-X\u2029");
    StatusMessage s;
    s.dxCall = QStringLiteral("HELLO") + QChar(0) + QStringLiteral("X\u202E");
    s.deGrid = QString(1000, 'G');
    QsoLoggedMessage q;
    q.dateTimeOff = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    q.comments = QStringLiteral("hi\nthere");
    ParsedDatagram parsed;
    // The three messages are gathered into one ParsedDatagram so that describe() can show them
    // together. Their order fixes the indexes 0, 1 and 2 used below.
    for (const QByteArray &datagram : {buildDecode(d), buildStatus(s), buildQsoLogged(q)}) {
        ParsedDatagram one = parseDatagram(datagram);
        QVERIFY(one.complete());
        QCOMPARE(one.messages.size(), size_t(1));
        parsed.messages.push_back(std::move(one.messages[0]));
    }
    const auto &pd = std::get<DecodeMessage>(parsed.messages[0]);
    QCOMPARE(pd.id, QStringLiteral("WSJT-X\uFFFD"));
    QCOMPARE(pd.mode, QStringLiteral("~\uFFFD"));
    // The two line-end characters count towards the limit as one replacement mark each; the rest
    // of the 65000 letters is cut off.
    QCOMPARE(pd.message.size(), MessageTextLength);
    QVERIFY(pd.message.startsWith(QStringLiteral("CQ Q1AB JN05\uFFFD\uFFFDAAA")));
    const auto &ps = std::get<StatusMessage>(parsed.messages[1]);
    QCOMPARE(ps.dxCall, QStringLiteral("HELLO\uFFFDX\uFFFD"));
    QCOMPARE(ps.deGrid.size(), ShortTextLength);
    QCOMPARE(std::get<QsoLoggedMessage>(parsed.messages[2]).comments, QStringLiteral("hi\uFFFDthere"));
    // The log holds one message per line, so a line break inside a text would look like a further
    // message. The size limit covers the whole line with its labels, not just a single text.
    for (const QString &line : describe(parsed)) {
        QVERIFY(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
        QVERIFY(line.size() < 600);
    }
}

// The tests run without a GUI application. As the Q_OBJECT class is defined in a .cpp file, moc's
// output has to be included here, after the class.
QTEST_GUILESS_MAIN(TestWsjtxMessages)
#include "TestWsjtxMessages.moc"
