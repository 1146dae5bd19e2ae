#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The Maidenhead grid on the world map picture: an equirectangular map 1440 × 720 pixels,
// longitude -180° at the left edge, latitude +90° at the top, four pixels to a degree. A field
// is 80 × 40 pixels, a square 8 × 4.
namespace LocatorGrid {

inline constexpr int MapWidth = 1440;
inline constexpr int MapHeight = 720;
inline constexpr int FieldWidth = 80;
inline constexpr int FieldHeight = 40;
inline constexpr int FieldCount = 18; // "A" to "R" both ways
inline constexpr int SquareWidth = 8;
inline constexpr int SquareHeight = 4;
inline constexpr int SquareCount = FieldCount * FieldCount * 100;

// The four-character square of a locator in upper case: a letter "A" to "R", a letter "A" to
// "R" and two digits (lower-case letters read as upper case). Anything after the fourth
// character is ignored; any other text is not a square.
std::optional<QString> squareOf(QStringView locator);

// A number from 0 to SquareCount - 1 for a square returned by squareOf, -1 for any other text.
int squareIndex(QStringView locator);

// The square's rectangle on the map: left, top, 8 wide and 4 high. The white outline runs along
// its left and top edges and one pixel beyond its right and bottom edges, shared with the
// neighbours. Empty for a text that is not a square.
QRect squareRect(QStringView locator);

// The square under a pixel of the map, or the empty text for a point outside the picture.
QString locatorAt(int x, int y);

// The fill of a worked square, and its outline.
QColor squareFill();
QColor squareOutline();

// Paints one square onto the map: the fill, then the white outline. A text that is not a square
// (or an image too small for the map) paints nothing and gives false.
bool drawSquare(QImage &image, QStringView square);

// Paints every square of the list.
void drawSquares(QImage &image, const QStringList &squares);

} // namespace LocatorGrid
