/*
 * Checks the arithmetic that ties locators to pixels of a 1440 × 720 map, and the painting built
 * on it. Two tables drive the functions in both directions, locator to rectangle and pixel to
 * locator. A sweep over the whole map then holds the two directions against each other, and a last
 * case counts painted pixels. A square is 8 × 4 pixels and its outline takes one further column
 * and row, so neighbours share an edge; the boundary values in the tables follow from that.
 */
#include "map/LocatorGrid.h"

#include <QTest>

using namespace LocatorGrid;

class TestLocatorGrid : public QObject {
    Q_OBJECT
private slots:
    void squareRectangles_data();
    void squareRectangles();
    void pointerSquares_data();
    void pointerSquares();
    void everyPixelNamesTheSquareDrawnThere();
    void drawingFillsAndOutlines();
};

// The column is ten times the first letter plus the first digit, and the row is built the same way
// but counted from the bottom. For JN18, J is 9, giving column 91 and x = 728; N is 13, giving row
// 138 and y = 720 − 139 × 4 = 164. A locator that must be rejected expects a null QRect.
void TestLocatorGrid::squareRectangles_data()
{
    QTest::addColumn<QString>("locator");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("AA00 bottom-left") << "AA00" << QRect(0, 716, 8, 4);
    QTest::newRow("RR99 top-right") << "RR99" << QRect(1432, 0, 8, 4);
    QTest::newRow("AR09 top-left") << "AR09" << QRect(0, 0, 8, 4);
    QTest::newRow("RA90 bottom-right") << "RA90" << QRect(1432, 716, 8, 4);
    QTest::newRow("JN18") << "JN18" << QRect(728, 164, 8, 4);
    QTest::newRow("six characters") << "JN18EU" << QRect(728, 164, 8, 4);
    QTest::newRow("lower case") << "jn18" << QRect(728, 164, 8, 4);
    QTest::newRow("field S") << "SA00" << QRect();
    QTest::newRow("latitude field S") << "AS00" << QRect();
    QTest::newRow("letter as third") << "JNA8" << QRect();
    QTest::newRow("letter as fourth") << "JN1X" << QRect();
    QTest::newRow("three characters") << "JN1" << QRect();
    QTest::newRow("leading blank") << " JN18" << QRect();
    QTest::newRow("digits first") << "18JN" << QRect();
    QTest::newRow("non-ASCII digit") << QStringLiteral("JN1\u0663") << QRect();
}

void TestLocatorGrid::squareRectangles()
{
    QFETCH(QString, locator);
    QFETCH(QRect, rect);
    QCOMPARE(squareRect(locator), rect);
    // The expected rectangle also decides what the index and the name must say. AR09 starts at 0,0
    // but has a size, so isNull() does not mistake it for a rejection.
    QCOMPARE(squareIndex(locator) >= 0, !rect.isNull());
    QCOMPARE(squareOf(locator).has_value(), !rect.isNull());
    if (!rect.isNull())
        QCOMPARE(*squareOf(locator), locator.left(4).toUpper());
}

// Columns 8 and 16 are both shared outlines yet resolve differently: 8 stays with digit 0 and 16
// already reads 2, so digit 0 is nine pixels wide and digit 1 seven. Downwards the shared row goes
// to the upper square: row 4 is the top edge of AR08 but reads AR09.
void TestLocatorGrid::pointerSquares_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("locator");
    QTest::newRow("top-left") << 0 << 0 << "AR09";
    QTest::newRow("bottom-right") << 1439 << 719 << "RA90";
    QTest::newRow("outline between digits 0 and 1 reads 0") << 8 << 0 << "AR09";
    QTest::newRow("first pixel of digit 1") << 9 << 0 << "AR19";
    QTest::newRow("digit 2 starts on its left edge") << 16 << 0 << "AR29";
    QTest::newRow("e=4 still 9") << 0 << 4 << "AR09";
    QTest::newRow("e=5 is 8") << 0 << 5 << "AR08";
    QTest::newRow("e=36 is 1") << 0 << 36 << "AR01";
    QTest::newRow("e=37 is 0") << 0 << 37 << "AR00";
    QTest::newRow("next field down") << 0 << 40 << "AQ09";
    QTest::newRow("JN18") << 730 << 166 << "JN18";
    QTest::newRow("left of the map") << -1 << 10 << "";
    QTest::newRow("above the map") << 10 << -1 << "";
    QTest::newRow("right of the map") << 1440 << 10 << "";
    QTest::newRow("below the map") << 10 << 720 << "";
}

void TestLocatorGrid::pointerSquares()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, locator);
    QCOMPARE(locatorAt(x, y), locator);
}

// The pointer and the drawing agree: every pixel inside a square's fill (outline excluded)
// names that square.
void TestLocatorGrid::everyPixelNamesTheSquareDrawnThere()
{
    for (int x = 0; x < MapWidth; ++x) {
        for (int y = 0; y < MapHeight; ++y) {
            const QString at = locatorAt(x, y);
            const QRect r = squareRect(at);
            // Outline pixels pass because a shared edge may name either neighbour. The right and
            // bottom edges lie one pixel outside the rectangle, hence left + width and top +
            // height.
            const bool onOutline = x == r.left() || y == r.top() || x == r.left() + SquareWidth ||
                                   y == r.top() + SquareHeight;
            if (!r.contains(x, y) && !onOutline)
                QFAIL(qPrintable(QStringLiteral("%1,%2 named %3").arg(x).arg(y).arg(at)));
        }
    }
}

void TestLocatorGrid::drawingFillsAndOutlines()
{
    // This colour must differ from fill and outline, since the count below takes every other
    // colour for a painted pixel.
    const QColor map(10, 20, 30);
    QImage image(MapWidth, MapHeight, QImage::Format_RGB32);
    image.fill(map);
    // XX00 and JN1 name no square, so they must add nothing to the count.
    drawSquares(image, {"JN18", "JN28", "AA00", "RR99", "XX00", "JN1"});
    const auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    // JN18 at 728,164 and its right-hand neighbour JN28 share the column 736.
    QCOMPARE(at(729, 165), squareFill());
    QCOMPARE(at(735, 167), squareFill());
    QCOMPARE(at(728, 164), squareOutline());
    QCOMPARE(at(736, 166), squareOutline());
    QCOMPARE(at(744, 168), squareOutline());
    QCOMPARE(at(740, 166), squareFill());
    QCOMPARE(at(727, 166), map); // left of JN18
    QCOMPARE(at(732, 169), map); // below JN18
    QCOMPARE(at(745, 166), map); // right of JN28
    // The corners: the outline beyond the picture is simply cut.
    QCOMPARE(at(1, 717), squareFill());
    QCOMPARE(at(0, 719), squareOutline());
    QCOMPARE(at(1, 715), map);
    QCOMPARE(at(1439, 1), squareFill());
    QCOMPARE(at(1432, 0), squareOutline());
    // Nothing else changed: JN18 and JN28 with their outlines (17 × 5), AA00 (9 × 4) and RR99
    // (8 × 5) as far as they lie on the picture.
    int changed = 0;
    for (int x = 0; x < MapWidth; ++x)
        for (int y = 0; y < MapHeight; ++y)
            changed += at(x, y) != map;
    // 85 + 36 + 40 = 161. The 17 is twice 9 less the shared column 736; AA00 loses row 720 and
    // RR99 loses column 1440 to the picture's border.
    QCOMPARE(changed, 17 * 5 + 9 * 4 + 8 * 5);

    // Square after square, through the painter, gives the same picture.
    QImage oneByOne(MapWidth, MapHeight, QImage::Format_RGB32);
    // The order differs from the list above, so equality also demands that a square painted later
    // leaves its neighbour's shared outline intact.
    oneByOne.fill(map);
    for (const char *s : {"JN28", "XX00", "RR99", "JN18", "AA00"})
        drawSquare(oneByOne, QString::fromLatin1(s));
    QVERIFY(oneByOne == image);

    QImage null;
    // A null image and an invalid locator are both reported by the return value.
    QVERIFY(!drawSquare(null, u"JN18"));
    QVERIFY(!drawSquare(image, u"JN1"));
}

QTEST_GUILESS_MAIN(TestLocatorGrid)
#include "TestLocatorGrid.moc"
