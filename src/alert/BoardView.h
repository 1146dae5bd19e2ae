#pragma once

#include "alert/TilePlan.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QFrame;

// One borderless cell of a tile. Its caption is also its accessible name, so screen readers
// and UI automation read the board.
class TileCellLabel : public QLabel {
    Q_OBJECT
public:
    TileCellLabel(const TileCell &cell, QWidget *tile);

    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    bool m_afterDouble = false;
};

// Draws the tile descriptions of the alert board on the main window's board and wipes them.
class BoardView : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // A click on a call cell: the log window's filter on CALL with the call.
        std::function<void(const QString &call)> click;
        // A double-click: the reply to WSJT-X for that call (sentWsjtxMT4); the click runs first.
        std::function<void(const QString &call)> doubleClick;
    };

    BoardView(QWidget *board, Actions actions, QObject *parent = nullptr);
    // The tiles go with the view: their actions refer to it.
    ~BoardView() override;

    // One tile with its cells at the places, sizes, fonts and colours of the description.
    QFrame *draw(const TilePlan &plan);
    // Destroys every tile and its cells, the most recent first.
    void ClearBoard();

    QList<QFrame *> tiles() const;
    QWidget *board() const { return m_board; }

private:
    QPointer<QWidget> m_board;
    Actions m_actions;
    QList<QPointer<QFrame>> m_tiles;
};
