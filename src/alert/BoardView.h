#pragma once

#include "alert/TilePlan.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QLabel;
class QScrollArea;
class BoardCanvas;

// Draws the tile descriptions of the alert board on the main window's board and wipes them.
//
// One widget paints every tile: a tile is a description kept in a list, not a tree of widgets,
// so a busy period costs a few microseconds per tile. The tiles are placed in rows: tile n
// (oldest first) sits at row n / tilesPerRow(), column n % tilesPerRow(), where the number per
// row is what the board's width holds; a resize re-flows them, and rows that do not fit scroll.
// Every cell stays reachable by the accessibility tools (an accessible object per tile and per
// cell, named by its caption); the call cell takes the click and the double-click.
//
// The board is bounded: a tile beyond maxTiles() (a flood) pushes the oldest out, the others
// move one place back, and the label "floodCount" shows how many were pushed out since the last
// clearing, together with the decodes skipped because they came faster than they could be read.
class BoardView : public QObject {
    Q_OBJECT
public:
    // A tile as drawn: its description, and per cell the font size that fits the caption and
    // the colour of the caption (inactive captions raised to a readable contrast).
    struct DrawnTile {
        TilePlan plan;
        std::vector<int> pointSizes;
        std::vector<bool> twoLines; // the caption is broken in two lines (a long entity name)
        std::vector<QColor> textColors;
        std::vector<int> stretches; // a one-line caption too wide for its cell is condensed (0: not)
        quint64 serial = 0; // tells the accessible objects which tile they stand for
    };

    static constexpr int DefaultMaxTiles = 200;

    explicit BoardView(QWidget *board, QObject *parent = nullptr);
    ~BoardView() override;

    // The tiles on the board, oldest first.
    const QList<DrawnTile> &tiles() const { return m_tiles; }
    QWidget *board() const { return m_board; }
    // Whether a click or double-click on a call is taken (something listens to its signal).
    bool takesClicks() const;
    bool takesDoubleClicks() const;
    // The widget that paints the tiles (inside a scroll area filling the board).
    QWidget *canvas() const;
    // Where tile `index` is drawn on the canvas, and one of its cells ("call", "country" ...).
    QRect tileRect(int index) const;
    QRect cellRect(int index, const QString &cellName) const;
    int tilesPerRow() const;
    // The index of the tile drawn at a point of the canvas, -1 for none.
    int tileAt(const QPoint &point) const;
    // The tile's tooltip: the whole decode, the entity's name, what each lit cell means.
    QString toolTip(int index) const;

    // Tiles pushed out by a flood since the last clearing.
    int hiddenTiles() const { return m_hidden; }
    // Decodes lost before they reached the board (they came faster than they could be read):
    // counted in "floodCount" until the next clearing.
    void addSkippedDecodes(int count);
    int skippedDecodes() const { return m_skipped; }
    int maxTiles() const { return m_maxTiles; }
    void setMaxTiles(int tiles);

    // A line shown on the empty board (empty: nothing).
    void setWaitingText(const QString &text);
    QString waitingText() const { return m_waiting; }

public slots:
    // One tile with its cells at the places, sizes, fonts and colours of the description.
    // Nothing in it throws: the decode is complete when it arrives here.
    void draw(const TilePlan &plan);
    // Wipes every tile.
    void ClearBoard();

signals:
    // The height the rows of tiles need (a window may grow to show them all).
    void contentHeightChanged(int height);
    // A click on a call cell (the log window's filter on CALL with the call). What listens shows
    // its own failures: nothing may be thrown back through this signal.
    void callClicked(const QString &call);
    // A double-click on a call cell (the reply to WSJT-X for that call); the click came first.
    void callDoubleClicked(const QString &call);

private:
    friend class BoardCanvas;
    void pushOut(int count);
    void showFloodCount();
    void layoutChanged();
    DrawnTile prepare(const TilePlan &plan) const;

    QPointer<QWidget> m_board;
    QPointer<QScrollArea> m_scroll;
    QPointer<BoardCanvas> m_canvas;
    QList<DrawnTile> m_tiles;
    quint64 m_nextSerial = 1;
    int m_hidden = 0;
    int m_skipped = 0;
    int m_maxTiles = DefaultMaxTiles;
    int m_lastContentHeight = -1;
    QString m_waiting;
    QPointer<QLabel> m_floodCount;
};
