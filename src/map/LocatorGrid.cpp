/*
 * Converts four-character locators such as JN18 to squares of a map in pixels and back, and paints
 * those squares on an image. parse() is the common gate: what it rejects gives an empty result or
 * -1, and the drawing functions skip it. They take their pixels from squareRect(). Pixel row 0 is
 * the north edge, so latitude runs against y. A square's outline reaches one pixel beyond its
 * right and bottom edges, onto the first pixels of its neighbours.
 */
#include "map/LocatorGrid.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace LocatorGrid {

namespace {

int fieldIndex(QChar c)
{
    const char16_t u = QChar::toUpper(c.unicode());
    return u >= u'A' && u <= u'R' ? int(u - u'A') : -1;
}

int digit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9' ? int(u - u'0') : -1;
}

struct Parts {
    int lonField, latField, lonDigit, latDigit;
};

// Reads the first four characters and ignores the rest. Field letters may be small, A to R; the
// digits must be ASCII.
std::optional<Parts> parse(QStringView locator)
{
    if (locator.size() < 4)
        return std::nullopt;
    const Parts p{fieldIndex(locator[0]), fieldIndex(locator[1]), digit(locator[2]), digit(locator[3])};
    if (p.lonField < 0 || p.latField < 0 || p.lonDigit < 0 || p.latDigit < 0)
        return std::nullopt;
    return p;
}

} // namespace

std::optional<QString> squareOf(QStringView locator)
{
    if (!parse(locator))
        return std::nullopt;
    // parse() lets small letters through, so "jn18du" must be made "JN18" for each square to have
    // one spelling.
    return locator.left(4).toString().toUpper();
}

int squareIndex(QStringView locator)
{
    const auto p = parse(locator);
    if (!p)
        return -1;
    // JN18 gives ((9 * FieldCount + 13) * 10 + 1) * 10 + 8.
    return ((p->lonField * FieldCount + p->latField) * 10 + p->lonDigit) * 10 + p->latDigit;
}

QRect squareRect(QStringView locator)
{
    const auto p = parse(locator);
    if (!p)
        return {};
    const int left = FieldWidth * p->lonField + SquareWidth * p->lonDigit;
    // Both parts are reversed to put north on top: field R is the first row of fields, and digit 8
    // lies one SquareHeight below the top of its field.
    const int top = FieldHeight * (FieldCount - 1 - p->latField) + SquareHeight * (9 - p->latDigit);
    return QRect(left, top, SquareWidth, SquareHeight);
}

QString locatorAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= MapWidth || y >= MapHeight)
        return {};
    const int i = x / FieldWidth;
    const int k = y / FieldHeight;
    const int d = x - FieldWidth * i;
    // The pixel just right of a square's first eight still reads as digit 0: it is the outline
    // shared by squares 0 and 1.
    const int lonDigit = d <= SquareWidth ? 0 : d / SquareWidth;
    const int e = y - FieldHeight * k;
    // Truncation towards zero gives a boundary row to the square above it: e = 1 to 4 reads 9, 5
    // to 8 reads 8 and 37 to 39 reads 0. Row 0 gives 10, hence the cap.
    int latDigit = int(std::abs(std::trunc(e / 4.0 - 10.0)));
    if (latDigit > 9)
        latDigit = 9;
    QString text;
    text += QChar(u'A' + i);
    text += QChar(u'R' - k);
    text += QString::number(lonDigit);
    text += QString::number(latDigit);
    return text;
}

QColor squareFill() { return QColor(0xD0, 0x00, 0x32); } // $003200D0, crimson
QColor squareOutline() { return Qt::white; }             // $00FFFFFF

bool drawSquare(QImage &image, QStringView square)
{
    const QRect r = squareRect(square);
    if (r.isEmpty() || image.isNull())
        return false;
    QPainter painter(&image);
    painter.fillRect(r, squareFill());
    painter.setPen(QPen(squareOutline(), 1));
    // QRect::right() would be one pixel less, inside the fill.
    const int right = r.left() + SquareWidth;
    const int bottom = r.top() + SquareHeight;
    painter.drawLine(r.left(), r.top(), right, r.top());
    painter.drawLine(right, r.top(), right, bottom);
    painter.drawLine(right, bottom, r.left(), bottom);
    painter.drawLine(r.left(), bottom, r.left(), r.top());
    return true;
}

void drawSquares(QImage &image, const QStringList &squares)
{
    if (image.isNull())
        return;
    // A QRgb can be stored as a pixel unchanged in these two formats; for others QPainter converts
    // the colours.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        for (const QString &s : squares)
            drawSquare(image, s);
        return;
    }
    // Up to some 30,000 squares at each redraw: the pixels are written directly. All fills come
    // first, then all outlines, which gives the same picture as painting square after square.
    const QRgb fill = squareFill().rgb();
    const QRgb outline = squareOutline().rgb();
    const int w = image.width();
    const int h = image.height();
    // bits() detaches an image that shares its pixels, so it is called once, before any row
    // pointer is taken.
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto row = [&](int y) { return reinterpret_cast<QRgb *>(bits + y * stride); };
    auto hLine = [&](int x0, int x1, int y, QRgb c) { // x0..x1 inclusive
        if (y < 0 || y >= h)
            return;
        QRgb *line = row(y);
        for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x)
            line[x] = c;
    };
    std::vector<QRect> rects;
    rects.reserve(size_t(squares.size()));
    for (const QString &s : squares) {
        const QRect r = squareRect(s);
        if (r.isEmpty())
            continue;
        rects.push_back(r);
        for (int y = r.top(); y < r.top() + SquareHeight; ++y)
            hLine(r.left(), r.left() + SquareWidth - 1, y, fill);
    }
    for (const QRect &r : rects) {
        const int right = r.left() + SquareWidth;
        const int bottom = r.top() + SquareHeight;
        hLine(r.left(), right, r.top(), outline);
        hLine(r.left(), right, bottom, outline);
        for (int y = r.top(); y <= std::min(bottom, h - 1); ++y) {
            row(y)[r.left()] = outline;
            // A square at the east edge has its right line at x = left + SquareWidth, which can
            // equal the image's width; hLine() clips this for the horizontal lines.
            if (right < w)
                row(y)[right] = outline;
        }
    }
}

} // namespace LocatorGrid
