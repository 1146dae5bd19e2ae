#pragma once

#include "alert/TilePlan.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QFrame;
class QLabel;

// Draws the tile descriptions of the alert board on the main window's board and wipes them.
// The board holds what its width shows: a tile that would not fit (a flood: more decodes in a
// period than the board can show) pushes the oldest tile out, the others move one place left,
// and the label "floodCount" shows how many were pushed out since the last clearing.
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

    // The tiles on the board, oldest first; their cells are found by object name.
    QList<QFrame *> tiles() const;
    QWidget *board() const { return m_board; }
    // Tiles pushed out by a flood since the last clearing.
    int hiddenTiles() const { return m_hidden; }

public slots:
    // One tile with its cells at the places, sizes, fonts and colours of the description.
    // Nothing in it throws: the decode is complete when it arrives here.
    void draw(const TilePlan &plan);
    // Destroys every tile and its cells, the most recent first.
    void ClearBoard();

private:
    QPointer<QWidget> m_board;
    Actions m_actions;
    void makeRoom(QRect &geometry);

    QList<QPointer<QFrame>> m_tiles;
    int m_hidden = 0;
    QPointer<QLabel> m_floodCount;
};
