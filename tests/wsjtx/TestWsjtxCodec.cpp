/*
 * Checks, field by field, the functions that write and read the big-endian values of WSJT-X
 * datagrams, against bytes written out by hand. Each data table feeds the test slot of the same
 * name, so a new case is usually just a new row. Writers append to a buffer. Readers take the
 * buffer and a cursor, which a successful read moves past the field, and they throw CodecError
 * when the field can't be read. Writers and readers are never tested against each other, so an
 * error made alike in both would still show.
 */
#include "wsjtx/Codec.h"
#include "WsjtxFixtures.h"

#include <QtTest>
#include <limits>

using namespace wsjtx;

// QTest stores column values by meta-type, so the function type has to be known to Qt before
// addColumn and QFETCH use it. The Writer alias below names this same type and needs no
// declaration of its own.
Q_DECLARE_METATYPE(std::function<void(QByteArray &)>)

class TestWsjtxCodec : public QObject {
    Q_OBJECT
private slots:
    void writers_data();
    void writers();
    void readers_data();
    void readers();
    void failedReads_data();
    void failedReads();
    void dateTime_data();
    void dateTime();
    void hugeStringLengthSaturates();
};

using Writer = std::function<void(QByteArray &)>;

// The lambdas are wrapped in Writer because a row value must have exactly the type of its column;
// a bare lambda has a type of its own.
void TestWsjtxCodec::writers_data()
{
    QTest::addColumn<Writer>("write");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("int32 magic") << Writer([](QByteArray &b) { PackInt32(b, Magic); }) << hexBytes("adbccbda");
    QTest::newRow("int32 -2") << Writer([](QByteArray &b) { PackInt32(b, -2); }) << hexBytes("fffffffe");
    QTest::newRow("bool true") << Writer([](QByteArray &b) { PackBool(b, true); }) << hexBytes("ff");
    QTest::newRow("bool false") << Writer([](QByteArray &b) { PackBool(b, false); }) << hexBytes("00");
    QTest::newRow("string empty") << Writer([](QByteArray &b) { PackString(b, QString()); }) << hexBytes("00000000");
    QTest::newRow("string TEST") << Writer([](QByteArray &b) { PackString(b, QStringLiteral("TEST")); })
                                 << hexBytes("00000004 54455354");
    // UTF-8 byte count, not the letter count.
    QTest::newRow("string é") << Writer([](QByteArray &b) { PackString(b, QStringLiteral("Réné")); })
                              << hexBytes("00000006 52c3a96ec3a9");
    QTest::newRow("double 1.0") << Writer([](QByteArray &b) { PackDouble(b, 1.0); }) << hexBytes("3ff0000000000000");
    QTest::newRow("double -0.5") << Writer([](QByteArray &b) { PackDouble(b, -0.5); })
                                 << hexBytes("bfe0000000000000");
    // A writer must add to what the buffer already holds: "x" stays in front and the bool follows
    // as ff, two bytes in all.
    QTest::newRow("appends") << Writer([](QByteArray &b) {
        b = "x";
        PackBool(b, true);
    }) << QByteArray("x\xff", 2);
}

void TestWsjtxCodec::writers()
{
    QFETCH(Writer, write);
    QFETCH(QByteArray, expected);
    QByteArray out;
    write(out);
    // Compared as spaced hex so that a failure prints readable bytes.
    QCOMPARE(out.toHex(' '), expected.toHex(' '));
}

// Each row reads one field at cursor `start` and gives its text form and the new cursor.
void TestWsjtxCodec::readers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("cursor");
    QTest::newRow("int32 -2") << "int32" << hexBytes("fffffffe") << 0 << "-2" << 4;
    QTest::newRow("uint32 of the same") << "uint32" << hexBytes("fffffffe") << 0 << "4294967294" << 4;
    QTest::newRow("int32 at cursor") << "int32" << hexBytes("aa 00000007") << 1 << "7" << 5;
    QTest::newRow("uint64") << "uint64" << hexBytes("0000000000d6c090") << 0 << "14074000" << 8;
    QTest::newRow("bool 01") << "bool" << hexBytes("01") << 0 << "true" << 1;
    QTest::newRow("bool ff") << "bool" << hexBytes("ff") << 0 << "true" << 1;
    QTest::newRow("bool 00") << "bool" << hexBytes("00") << 0 << "false" << 1;
    QTest::newRow("string empty") << "string" << hexBytes("00000000") << 0 << "" << 4;
    // Length ffffffff is -1, the null string: it reads as empty, and the cursor stops at 4,
    // leaving the byte 41 unread.
    QTest::newRow("string null") << "string" << hexBytes("ffffffff 41") << 0 << "" << 4;
    QTest::newRow("string utf-8") << "string" << hexBytes("00000006 52c3a96ec3a9") << 0 << "Réné" << 10;
    // The length says 10 but only 3 bytes follow. The reader returns those 3, yet moves the cursor
    // by the full length, 4 + 10 = 14, beyond the 7-byte buffer, so that a later read fails.
    QTest::newRow("string cut at the end") << "string" << hexBytes("0000000a 414243") << 0 << "ABC" << 14;
    QTest::newRow("string invalid utf-8") << "string" << hexBytes("00000002 ff41") << 0 << "\uFFFDA" << 6;
    QTest::newRow("double 1.0") << "double" << hexBytes("3ff0000000000000") << 0 << "1" << 8;
    // A float widened to double keeps its rounding error, so the text is not "0.1".
    QTest::newRow("double 0.1f") << "double" << hexBytes("3fb99999a0000000") << 0 << "0.10000000149011612" << 8;
}

// Lets one table cover readers of different return types by turning each result into text. The
// cursor is passed by reference so that the caller sees how far the read went, and a CodecError
// passes through.
static QString readAsText(const QString &reader, QByteArrayView in, qint32 &cursor)
{
    if (reader == QLatin1String("int32"))
        return QString::number(UnpackInt32(in, cursor));
    if (reader == QLatin1String("uint32"))
        return QString::number(UnpackUInt32(in, cursor));
    if (reader == QLatin1String("uint64"))
        return QString::number(UnpackUInt64(in, cursor));
    if (reader == QLatin1String("bool"))
        return UnpackBool(in, cursor) ? QStringLiteral("true") : QStringLiteral("false");
    if (reader == QLatin1String("string"))
        return UnpackString(in, cursor);
    // The shortest form that still gives back the same double, so no digits are lost in the
    // comparison.
    if (reader == QLatin1String("double"))
        return QString::number(UnpackDouble(in, cursor), 'g', QLocale::FloatingPointShortest);
    if (reader == QLatin1String("datetime"))
        return UnpackDateTime(in, cursor).toString(Qt::ISODateWithMs);
    // A misspelt reader name in a row aborts the run instead of passing as an empty value.
    qFatal("unknown reader");
}

void TestWsjtxCodec::readers()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, bytes);
    QFETCH(int, start);
    QFETCH(QString, value);
    QFETCH(int, cursor);
    qint32 at = start;
    QCOMPARE(readAsText(reader, bytes, at), value);
    QCOMPARE(at, cursor);
}

void TestWsjtxCodec::failedReads_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("start");
    QTest::newRow("int32 of 3 bytes") << "int32" << hexBytes("000000") << 0;
    QTest::newRow("int32 at the end") << "int32" << hexBytes("00000001") << 4;
    QTest::newRow("int32 past the end") << "int32" << hexBytes("00000001") << 40;
    // The cursor is signed, so a reader needs a check below zero as well as one against the end.
    QTest::newRow("negative cursor") << "int32" << hexBytes("00000001") << -1;
    QTest::newRow("uint64 of 7 bytes") << "uint64" << hexBytes("00000000000000") << 0;
    QTest::newRow("bool of nothing") << "bool" << QByteArray() << 0;
    QTest::newRow("double of 4 bytes") << "double" << hexBytes("3ff00000") << 0;
    // Only -1 stands for a null string; other negative lengths are errors.
    QTest::newRow("string length -2") << "string" << hexBytes("fffffffe 4141") << 0;
    QTest::newRow("string length most negative") << "string" << hexBytes("80000000") << 0;
    QTest::newRow("string of 2 length bytes") << "string" << hexBytes("0000") << 0;
    // A date and time takes 13 bytes: 8 for the day, 4 for the milliseconds and 1 for the time
    // specification. Here the last one is missing.
    QTest::newRow("datetime of 12 bytes") << "datetime" << hexBytes("0000000000256859 00000000") << 0;
    QTest::newRow("datetime day 0") << "datetime" << hexBytes("0000000000000000 00000000 01") << 0;
    QTest::newRow("datetime day huge") << "datetime" << hexBytes("7fffffffffffffff 00000000 01") << 0;
    QTest::newRow("datetime day negative") << "datetime" << hexBytes("8000000000000000 00000000 01") << 0;
}

void TestWsjtxCodec::failedReads()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, bytes);
    QFETCH(int, start);
    qint32 cursor = start;
    // Only the exception is checked; where a failed read leaves the cursor is not fixed by this
    // test.
    QVERIFY_THROWS_EXCEPTION(CodecError, readAsText(reader, bytes, cursor));
}

void TestWsjtxCodec::dateTime_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value");
    // 2451545 is 1 January 2000.
    QTest::newRow("2000-01-01 midnight") << hexBytes("0000000000256859 00000000 01") << "2000-01-01T00:00:00.000Z";
    QTest::newRow("one hour") << hexBytes("0000000000256859 0036ee80 01") << "2000-01-01T01:00:00.000Z";
    QTest::newRow("Qt::TimeSpec byte ignored") << hexBytes("0000000000256859 0036ee80 00") << "2000-01-01T01:00:00.000Z";
    // 0x256894 is 59 days after 0x256859: 31 for January, then 28 more to reach 29 February.
    QTest::newRow("leap day") << hexBytes("0000000000256894 00000000 01") << "2000-02-29T00:00:00.000Z";
    QTest::newRow("first valid day") << hexBytes("00000000001a4452 00000000 01") << "0001-01-01T00:00:00.000Z";
    // 0x05265c00 is 86400000 ms, a full day, which carries over to the next date instead of being
    // refused.
    QTest::newRow("milliseconds past a day") << hexBytes("0000000000256859 05265c00 01")
                                             << "2000-01-02T00:00:00.000Z";
}

// Besides its row, each run compares DateFromJulianDay with QDate in steps of 997 days, from the
// first valid day up to the end of the year 9999.
void TestWsjtxCodec::dateTime()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    qint32 cursor = 0;
    QCOMPARE(UnpackDateTime(bytes, cursor).toString(Qt::ISODateWithMs), value);
    QCOMPARE(cursor, 13);
    // The algorithm agrees with the calendar over the whole range.
    for (qint64 jdn = 1721426; jdn <= 5373484; jdn += 997)
        QCOMPARE(DateFromJulianDay(jdn), QDate::fromJulianDay(jdn));
}

void TestWsjtxCodec::hugeStringLengthSaturates()
{
    // A length close to the largest 32-bit value must not wrap the cursor back into the buffer.
    QByteArray bytes = hexBytes("aaaaaaaa 7ffffffe 41");
    // The string starts at 8 after its length, and 8 + 2147483646 exceeds the largest qint32 by 7,
    // so the cursor stops at that maximum. The next read then throws instead of reading from a
    // wrapped position.
    qint32 cursor = 4;
    QCOMPARE(UnpackString(bytes, cursor), QStringLiteral("A"));
    QCOMPARE(cursor, std::numeric_limits<qint32>::max());
    QVERIFY_THROWS_EXCEPTION(CodecError, UnpackInt32(bytes, cursor));
}

QTEST_GUILESS_MAIN(TestWsjtxCodec)
#include "TestWsjtxCodec.moc"
