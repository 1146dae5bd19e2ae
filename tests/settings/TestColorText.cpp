/*
 * Checks the conversion between colour settings kept as text and QColor, in both directions. The
 * text may be a cl name, a $ hexadecimal number or a decimal one, and the numbers hold blue, green
 * and red from high to low, the reverse of QColor's arguments. Writing prefers a name where one is
 * known, and what is written must read back as the same colour.
 */
#include "settings/ColorText.h"
#include "settings/KelvoranError.h"

#include <QtTest>

class TestColorText : public QObject {
    Q_OBJECT
private slots:
    void textToColor_data();
    void textToColor();
    void colorToText_data();
    void colorToText();
    void unconvertible_data();
    void unconvertible();
};

void TestColorText::textToColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::newRow("name") << "clRed" << QColor(255, 0, 0);
    QTest::newRow("name any case") << "CLYELLOW" << QColor(255, 255, 0);
    QTest::newRow("skyblue is BGR") << "clSkyBlue" << QColor(0xA6, 0xCA, 0xF0);
    // Read as 00 BB GG RR: blue FF, green A4, red 39. In the same way decimal 255 fills just the
    // lowest byte and is pure red.
    QTest::newRow("hex BGR") << "$00FFA439" << QColor(0x39, 0xA4, 0xFF);
    QTest::newRow("hex lower case") << "$0026d2e1" << QColor(0xE1, 0xD2, 0x26);
    QTest::newRow("decimal") << "255" << QColor(255, 0, 0);
    QTest::newRow("grey") << "$00333333" << QColor(0x33, 0x33, 0x33);
}

void TestColorText::textToColor()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QCOMPARE(TextToColor(text), color);
}

void TestColorText::colorToText_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("named white") << QColor(255, 255, 255) << "clWhite";
    QTest::newRow("named medgray") << QColor(0xA0, 0xA0, 0xA4) << "clMedGray";
    QTest::newRow("hex") << QColor(0x39, 0xA4, 0xFF) << "$00FFA439";
    QTest::newRow("hex grey") << QColor(0x33, 0x33, 0x33) << "$00333333";
    QTest::newRow("black") << QColor(0, 0, 0) << "clBlack";
}

void TestColorText::colorToText()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(ColorToText(color), text);
    QCOMPARE(TextToColor(text), color); // and back
}

void TestColorText::unconvertible_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("unknown name") << "clPink";
    QTest::newRow("bad hex") << "$00GG0000";
    QTest::newRow("negative (system colour)") << "-16777201";
    // One more than the largest signed 32-bit number.
    QTest::newRow("too large") << "$80000000";
}

void TestColorText::unconvertible()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(KelvoranError, TextToColor(text));
    // The same text must fail in both forms: one throws, the other returns an empty optional.
    QVERIFY(!tryTextToColor(text).has_value());
}

QTEST_GUILESS_MAIN(TestColorText)
#include "TestColorText.moc"
