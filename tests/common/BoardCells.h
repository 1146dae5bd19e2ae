#pragma once

#include "alert/BoardView.h"

#include <QAccessible>
#include <QScrollArea>
#include <QTest>

// The board's tiles as a test reaches them: by call, and their call cell clicked where it is drawn.
namespace BoardCells {

// The index of the tile of `call` on the board, -1 when there is none.
inline int tileOf(const BoardView &view, const QString &call)
{
    const auto &tiles = view.tiles();
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i].plan.call == call)
            return i;
    return -1;
}

inline const TileCell *cell(const BoardView &view, int tile, const QString &name)
{
    if (tile < 0 || tile >= view.tiles().size())
        return nullptr;
    for (const TileCell &c : view.tiles()[tile].plan.cells)
        if (c.name == name)
            return &c;
    return nullptr;
}

// The centre of a tile's call cell on the canvas, scrolled into view first.
inline QPoint callPoint(const BoardView &view, int tile)
{
    const QRect call = view.cellRect(tile, QStringLiteral("call"));
    QWidget *viewport = view.canvas()->parentWidget();
    if (auto *scroll = viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr)
        scroll->ensureVisible(call.center().x(), call.center().y(), call.width() / 2, call.height() / 2);
    return call.center();
}

inline void clickCall(const BoardView &view, int tile)
{
    QTest::mouseClick(view.canvas(), Qt::LeftButton, {}, callPoint(view, tile));
}

inline void doubleClickCall(const BoardView &view, int tile)
{
    QTest::mouseDClick(view.canvas(), Qt::LeftButton, {}, callPoint(view, tile));
}

// The accessible object of a tile (children: its cells, in creation order).
inline QAccessibleInterface *accessibleTile(const BoardView &view, int tile)
{
    QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(view.canvas());
    return canvas ? canvas->child(tile) : nullptr;
}

} // namespace BoardCells
