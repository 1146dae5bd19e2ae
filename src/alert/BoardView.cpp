/*
 * Shows tile plans as a scrolling grid of fixed-size tiles, oldest first, and reports clicks and
 * double-clicks on their call cells. BoardView holds the tile list and derives each position from
 * the index; draw measures the captions once, through prepare, so that BoardCanvas only paints
 * stored sizes and colours. Because old tiles are pushed off the front, an index is good only for
 * the moment: whatever must outlast one event (a mouse press, an accessible object) remembers the
 * tile's serial and looks it up again. A change to the tile list has to be followed by
 * layoutChanged or a repaint, and tiles that leave must have their accessible objects forgotten.
 */
#include "alert/BoardView.h"

#include "settings/Captions.h"
#include "settings/WindowSupport.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <limits>

namespace {

// Also the size at which prepare starts to condense a caption, so the two steps must share this
// value.
constexpr int MinPointSize = 5;
// Passed to ReadableText for cells marked off; the other cells keep the text colour of their plan.
constexpr double InactiveContrast = 3.0;

// The largest size, from the description's down to MinPointSize, at which the caption fits the
// cell; below that the caption is drawn condensed rather than cut. Most captions repeat from tile
// to tile ("QSL", "LOC", the bands, the modes): their answers are kept.
int fittedPointSize(const QFont &base, const TileCell &cell)
{
    // An empty caption is never drawn, so it needs neither measuring nor a place in the table.
    if (cell.caption.isEmpty())
        return cell.pointSize;
    // Shared by every board in the process and not locked, so this may run only on the GUI thread.
    // The answers hold for one base font: a different font empties the table, and so does growing
    // past 4096 entries, which bounds the memory that ever-changing captions can take.
    static QHash<QString, int> known;
    static QFont knownFor;
    if (knownFor != base || known.size() > 4096) {
        known.clear();
        knownFor = base;
    }
    // The key holds everything the answer depends on besides the base font. Size and weight share
    // one number: 10 points gives 20 plain and 21 bold. The separator keeps a caption that ends in
    // digits from running into that number. Height is left out because only the width is tested.
    const QString key = cell.caption + QLatin1Char('\x1f') + QString::number(cell.pointSize * 2 + (cell.bold ? 1 : 0))
                        + QLatin1Char('/') + QString::number(cell.geometry.width());
    if (auto it = known.constFind(key); it != known.cend())
        return *it;
    QFont font = base;
    font.setBold(cell.bold);
    // Used when no larger size fits, and also when the cell asks for this size or less, since the
    // loop then does not run.
    int fitted = MinPointSize;
    // Goes from large to small, so the first size that fits is the largest one. The 2 pixels taken
    // off the width leave one free on each side.
    for (int size = cell.pointSize; size > MinPointSize; --size) {
        font.setPointSize(size);
        if (QFontMetrics(font).horizontalAdvance(cell.caption) <= cell.geometry.width() - 2) {
            fitted = size;
            break;
        }
    }
    known.insert(key, fitted);
    return fitted;
}

// A caption that would shrink by two sizes or more on one line may read better in two lines
// (a long entity name): the largest size, down to TwoLineMinPointSize, at which it fits the cell
// in at most two lines broken at a space or hyphen, or 0 when no such size is larger than
// `oneLine`.
constexpr int TwoLineMinPointSize = 6;

int twoLinePointSize(const QFont &base, const TileCell &cell, int oneLine)
{
    // With a cell size of 10, a one-line size of 9 is kept as it is, while 8 lets the loop try 9
    // and 7 lets it try 9 and 8. The call is kept on one line whatever its size.
    if (oneLine > cell.pointSize - 2 || cell.name == QLatin1String("call")
        || !(cell.caption.contains(QLatin1Char(' ')) || cell.caption.contains(QLatin1Char('-'))))
        return 0;
    QFont font = base;
    font.setBold(cell.bold);
    // The room is far higher than any cell so that the wrapped text can take all the lines it
    // needs; the height is then judged below.
    const QRect room(0, 0, cell.geometry.width() - 2, 1000);
    for (int size = cell.pointSize - 1; size > oneLine && size >= TwoLineMinPointSize; --size) {
        font.setPointSize(size);
        const QFontMetrics metrics(font);
        // A single word wider than the room cannot be wrapped, so the returned rectangle comes out
        // wider than the room and the width test rejects that size.
        const QRect needed = metrics.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, cell.caption);
        // At most two lines, within the cell's height (a pixel of each line's leading may be cut).
        if (needed.width() <= room.width() && needed.height() < 3 * metrics.lineSpacing()
            && needed.height() <= cell.geometry.height() + 2)
            return size;
    }
    return 0;
}

// The one cell that takes clicks, shows the hand cursor and acts as a button for accessibility
// tools. twoLinePointSize compares with the same text written out, so the two must change
// together.
const QString kCallCell = QStringLiteral("call");

} // namespace

// The widget that paints the tiles, takes the clicks on call cells and shows the tooltips.
class BoardCanvas : public QWidget {
    Q_OBJECT
public:
    explicit BoardCanvas(BoardView &view, QWidget *parent) : QWidget(parent), m_view(view)
    {
        setObjectName(QStringLiteral("boardTiles"));
        // Without tracking, move events come only while a button is held, and the hand cursor
        // would not appear on hovering.
        setMouseTracking(true);
        keepToolTips(this);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
    }
    // The registered objects point back to this canvas, so they are dropped while it still exists.
    ~BoardCanvas() override { forgetAccessible(0); }

    // The accessible objects of tiles and cells, made when asked, forgotten with their tile.
    QAccessibleInterface *accessibleTile(int index);
    // Both indexes must be valid at the time of the call; the object made is tied to the tile's
    // serial, not to its index.
    QAccessibleInterface *accessibleCell(int tile, int cell);
    // Forgets the accessible objects of every tile whose serial is below `below` (0: all).
    void forgetAccessible(quint64 below);
    BoardView &view() { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The cells' fonts, made once from the widget's font: a font kept keeps the glyphs it found.
    const QFont &cellFont(int pointSize, bool bold, int stretch);

    // The call cell under a point: the tile's serial and its call, or serial 0.
    std::pair<quint64, QString> callAt(const QPoint &point) const;

    BoardView &m_view;
    // Serial of the tile whose call cell took the left press, 0 for none. Keeping the serial means
    // that a tile sliding under the pointer between press and release does not receive the click.
    quint64 m_pressed = 0;
    // Set by a double-click that was reported, and consumed by the next release.
    bool m_afterDouble = false;
    // Starts at a count that cannot occur, so the first resize lays the tiles out.
    int m_lastPerRow = -1;
    // Each serial has 64 keys, so a tile can have at most 63 cells before its keys run into those
    // of the next serial. Serial 3, cell 2 gives 195, and 195 / 64 leads back to serial 3.
    QHash<quint64, QAccessible::Id> m_accessible; // serial * 64 + cell + 1 (0: the tile)
    QHash<int, QFont> m_fonts;                    // by size, weight and stretch
};

namespace {

// Finds a tile by its lasting identity, or returns null once it has been pushed out or cleared;
// `index` is then left untouched, which is why callers start it at -1. The pointer is good only
// until the tile list changes.
const BoardView::DrawnTile *tileBySerial(const BoardView &view, quint64 serial, int *index = nullptr)
{
    const auto &tiles = view.tiles();
    // Serials grow with the list: a binary search.
    auto it = std::lower_bound(tiles.begin(), tiles.end(), serial,
                               [](const BoardView::DrawnTile &t, quint64 s) { return t.serial < s; });
    if (it == tiles.end() || it->serial != serial)
        return nullptr;
    if (index)
        *index = int(it - tiles.begin());
    return &*it;
}

// One cell of a tile for the accessibility tools: its caption is its name; the call cell can be
// pressed (the click) and double-clicked (the reply to WSJT-X).
class CellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Stores only the serial and the cell number and looks the cell up at each question, because
    // an accessibility tool may keep the object while tiles move or leave.
    CellAccessible(BoardCanvas *canvas, quint64 serial, int cell) : m_canvas(canvas), m_serial(serial), m_cell(cell) {}

    bool isValid() const override { return m_canvas && tile(); }
    // Cells are painted and not QObjects, so Qt cannot find or free their interfaces by object;
    // the canvas registers and deletes them itself.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_canvas ? m_canvas->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        int index = -1;
        if (!m_canvas || !tileBySerial(m_canvas->view(), m_serial, &index))
            return nullptr;
        return m_canvas->accessibleTile(index);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const TileCell *c = cell();
        if (!c)
            return {};
        switch (t) {
        case QAccessible::Name:
            return c->caption;
        case QAccessible::Description:
            return c->name;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        int index = -1;
        if (!m_canvas || !tileBySerial(m_canvas->view(), m_serial, &index))
            return {};
        // Tile position and scroll offset are taken afresh at each call: the view gives canvas
        // coordinates and mapToGlobal turns them into screen ones.
        const QRect r = m_canvas->view().cellRect(index, cell()->name);
        return QRect(m_canvas->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return isCall() ? QAccessible::Button : QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the call cell offers actions; for the others a null answer tells the tool that
        // there is nothing to press.
        if (type == QAccessible::ActionInterface && isCall())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), doubleClickAction()}; }
    void doAction(const QString &name) override
    {
        const TileCell *c = cell();
        if (!c || !isCall())
            return;
        BoardView &view = m_canvas->view();
        // A copy, since a slot connected to these signals may clear the board and with it the cell
        // that `c` points to.
        const QString call = c->caption;
        if (name == pressAction())
            emit view.callClicked(call);
        else if (name == doubleClickAction())
            emit view.callDoubleClicked(call);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    static QString doubleClickAction() { return QStringLiteral("Double-click"); }

private:
    const BoardView::DrawnTile *tile() const { return tileBySerial(m_canvas->view(), m_serial); }
    const TileCell *cell() const
    {
        const auto *t = m_canvas ? tile() : nullptr;
        return t && m_cell < int(t->plan.cells.size()) ? &t->plan.cells[size_t(m_cell)] : nullptr;
    }
    bool isCall() const
    {
        const TileCell *c = cell();
        return c && c->name == kCallCell;
    }

    QPointer<BoardCanvas> m_canvas;
    quint64 m_serial;
    int m_cell;
};

// One tile for the accessibility tools: named by its call, its cells are its children.
class TileAccessible : public QAccessibleInterface {
public:
    TileAccessible(BoardCanvas *canvas, quint64 serial) : m_canvas(canvas), m_serial(serial) {}

    bool isValid() const override { return m_canvas && index() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_canvas ? m_canvas->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_canvas ? QAccessible::queryAccessibleInterface(m_canvas) : nullptr; }
    QAccessibleInterface *child(int i) const override
    {
        const int t = index();
        if (t < 0 || i < 0 || i >= childCount())
            return nullptr;
        return m_canvas->accessibleCell(t, i);
    }
    int childCount() const override
    {
        const int t = index();
        return t < 0 ? 0 : int(m_canvas->view().tiles()[t].plan.cells.size());
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares pointers, which works because accessibleCell hands out the same registered
        // object for a cell as long as its tile lives.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point is in screen coordinates, as are the cells' rectangles. A point in a part of
        // the tile that no cell covers gives null.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        const int i = index();
        if (i < 0)
            return {};
        if (t == QAccessible::Name)
            return m_canvas->view().tiles()[i].plan.call;
        if (t == QAccessible::Description)
            return m_canvas->view().toolTip(i);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        const QRect r = m_canvas->view().tileRect(i);
        return QRect(m_canvas->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override { return {}; }

private:
    // The tile's present place in the list, or -1 once the tile or the canvas is gone; the methods
    // above treat -1 as an object with no content.
    int index() const
    {
        int i = -1;
        if (m_canvas)
            tileBySerial(m_canvas->view(), m_serial, &i);
        return i;
    }
    QPointer<BoardCanvas> m_canvas;
    quint64 m_serial;
};

// The painting widget for the accessibility tools: its children are the tiles.
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(BoardCanvas *canvas) : QAccessibleWidget(canvas, QAccessible::Pane) {}
    BoardCanvas *canvas() const { return static_cast<BoardCanvas *>(widget()); }
    int childCount() const override { return int(canvas()->view().tiles().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return canvas()->accessibleTile(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Computes the tile from the point instead of asking each child, so no accessible objects
        // are made for the tiles that were not hit.
        const int i = canvas()->view().tileAt(canvas()->mapFromGlobal(QPoint(x, y)));
        return i < 0 ? nullptr : child(i);
    }
    QString text(QAccessible::Text t) const override
    {
        // An empty board is named by the waiting text, the same text that is painted in place of
        // the tiles.
        if (t == QAccessible::Name && childCount() == 0)
            return canvas()->view().waitingText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *canvasAccessibleFactory(const QString &className, QObject *object)
{
    // Qt passes the class name as text, so renaming BoardCanvas without changing this string would
    // silently leave the tiles out of the accessibility tree. A null return lets Qt go on to its
    // other factories.
    if (className == QLatin1String("BoardCanvas") && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<BoardCanvas *>(object));
    return nullptr;
}

} // namespace

// Returns one object per tile for the tile's whole life, making it on first request. Registration
// hands the object to Qt's cache; the id kept here is what forgetAccessible needs to delete it.
// The index is not checked, so callers must have done so.
QAccessibleInterface *BoardCanvas::accessibleTile(int index)
{
    const quint64 serial = m_view.tiles()[index].serial;
    const quint64 key = serial * 64;
    if (auto it = m_accessible.constFind(key); it != m_accessible.cend())
        return QAccessible::accessibleInterface(*it);
    auto *tile = new TileAccessible(this, serial);
    m_accessible.insert(key, QAccessible::registerAccessibleInterface(tile));
    return tile;
}

QAccessibleInterface *BoardCanvas::accessibleCell(int tile, int cell)
{
    const quint64 serial = m_view.tiles()[tile].serial;
    const quint64 key = serial * 64 + quint64(cell) + 1;
    if (auto it = m_accessible.constFind(key); it != m_accessible.cend())
        return QAccessible::accessibleInterface(*it);
    auto *object = new CellAccessible(this, serial, cell);
    m_accessible.insert(key, QAccessible::registerAccessibleInterface(object));
    return object;
}

void BoardCanvas::forgetAccessible(quint64 below)
{
    if (m_accessible.isEmpty())
        return;
    for (auto it = m_accessible.begin(); it != m_accessible.end();) {
        // Dividing by 64 removes the cell part of the key, so a tile's own object and those of its
        // cells go together. With `below` at 12, serials up to 11 go and 12 stays.
        if (below == 0 || it.key() / 64 < below) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_accessible.erase(it);
        } else {
            ++it;
        }
    }
}

void BoardCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const auto &tiles = m_view.tiles();
    if (tiles.isEmpty()) {
        if (!m_view.waitingText().isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            // Centred on the scroll area's viewport rather than on the canvas, so that the text
            // sits in the middle of what is seen.
            const QWidget *port = parentWidget() ? parentWidget() : this;
            painter.drawText(QRect(QPoint(0, 0), port->size()), Qt::AlignCenter, m_view.waitingText());
        }
        return;
    }
    const QColor defaultText = palette().color(QPalette::WindowText);
    for (int i = 0; i < tiles.size(); ++i) {
        const QRect tileRect = m_view.tileRect(i);
        // Skips tiles outside the damaged area; when draw adds a tile to an existing row, only
        // that tile is painted.
        if (!event->rect().intersects(tileRect))
            continue;
        const BoardView::DrawnTile &tile = tiles[i];
        for (size_t c = 0; c < tile.plan.cells.size(); ++c) {
            const TileCell &cell = tile.plan.cells[c];
            const QRect r = cell.geometry.translated(tileRect.topLeft());
            // Comes before the caption test because a cell without a caption still shows its
            // background.
            painter.fillRect(r, cell.background);
            if (cell.caption.isEmpty())
                continue;
            painter.setFont(cellFont(tile.pointSizes[c], cell.bold, tile.stretches[c]));
            painter.setPen(tile.textColors[c].isValid() ? tile.textColors[c] : defaultText);
            // Saves the state so that the clip to this cell does not carry over to the next one;
            // the clip keeps a caption still too wide at its smallest size out of its neighbours.
            painter.save();
            painter.setClipRect(r);
            if (tile.twoLines[c])
                painter.drawText(r.adjusted(1, -1, -1, 1), Qt::AlignCenter | Qt::TextWordWrap, cell.caption);
            else
                painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, cell.caption);
            painter.restore();
        }
    }
}

const QFont &BoardCanvas::cellFont(int pointSize, bool bold, int stretch)
{
    // Packs the three values into separate bits: bit 0 is the weight, bits 1 to 9 the size, and
    // the stretch starts at bit 10. Size 8, bold, no stretch gives 17. A point size above 511
    // would spill into the stretch.
    const int key = (stretch << 10) | (pointSize << 1) | int(bold);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        QFont f = font();
        f.setPointSize(pointSize);
        f.setBold(bold);
        if (stretch > 0)
            f.setStretch(stretch);
        it = m_fonts.insert(key, f);
    }
    return *it;
}

// The call is returned by value so that it outlives the tile if a slot clears the board. Serial 0
// means no call cell, so it must not belong to a tile.
std::pair<quint64, QString> BoardCanvas::callAt(const QPoint &point) const
{
    const int i = m_view.tileAt(point);
    if (i < 0)
        return {0, {}};
    if (!m_view.cellRect(i, kCallCell).contains(point))
        return {0, {}};
    const auto &tile = m_view.tiles()[i];
    return {tile.serial, tile.plan.call};
}

void BoardCanvas::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? callAt(event->position().toPoint()).first : 0;
    QWidget::mousePressEvent(event);
}

void BoardCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    const auto [serial, call] = callAt(event->position().toPoint());
    // A click needs the left button pressed and released on the call cell of the same tile;
    // dragging off it or onto another tile cancels it.
    const bool click = m_pressed != 0 && event->button() == Qt::LeftButton && serial == m_pressed;
    m_pressed = 0;
    // The release that ends a double-click is not a second click.
    const bool afterDouble = m_afterDouble;
    m_afterDouble = false;
    // When nothing is connected the event goes to the base class, which ignores it, so that the
    // parent widget can have it.
    if (click && !afterDouble && m_view.takesClicks()) {
        emit m_view.callClicked(call);
    } else {
        QWidget::mouseReleaseEvent(event);
    }
}

void BoardCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const auto [serial, call] = callAt(event->position().toPoint());
    // Qt's default handler treats a double-click as another press, so when no one takes
    // double-clicks the second release counts as a second click. When they are taken, the receiver
    // gets callClicked from the first release and then callDoubleClicked.
    if (event->button() != Qt::LeftButton || serial == 0 || !m_view.takesDoubleClicks())
        return QWidget::mouseDoubleClickEvent(event);
    m_pressed = 0;
    m_afterDouble = true;
    emit m_view.callDoubleClicked(call);
}

void BoardCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (callAt(event->position().toPoint()).first != 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void BoardCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a change in the number of columns moves tiles. The new count is stored before
    // layoutChanged, since setting the minimum height can resize the canvas again and would
    // otherwise repeat the work.
    if (m_view.tilesPerRow() != m_lastPerRow) {
        m_lastPerRow = m_view.tilesPerRow();
        m_view.layoutChanged();
    }
}

bool BoardCanvas::event(QEvent *event)
{
    // The kept fonts derive from the widget's font, so they are dropped when it changes and made
    // again at the next paint.
    if (event->type() == QEvent::FontChange)
        m_fonts.clear();
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int i = m_view.tileAt(help->pos());
        if (i < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The tile's rectangle makes the tooltip close once the pointer leaves that tile, so
            // the next tile can show its own.
            QToolTip::showText(help->globalPos(), m_view.toolTip(i), this, m_view.tileRect(i));
        }
        return true;
    }
    return QWidget::event(event);
}

BoardView::BoardView(QWidget *board, QObject *parent) : QObject(parent), m_board(board)
{
    // Accessibility factories serve the whole process, so this is done once however many views are
    // made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(canvasAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    auto *layout = qobject_cast<QVBoxLayout *>(board->layout());
    // A board without a layout gets a vertical one without margins. A layout of another kind is
    // kept, and the scroll area is added to it through the general interface below.
    if (!layout && !board->layout()) {
        layout = new QVBoxLayout(board);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    m_scroll = new QScrollArea(board);
    m_scroll->setObjectName(QStringLiteral("boardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The canvas follows the viewport's width, while the minimum height set by layoutChanged
    // decides when the vertical bar is needed.
    m_scroll->setWidgetResizable(true);
    m_canvas = new BoardCanvas(*this, m_scroll);
    m_scroll->setWidget(m_canvas);
    if (layout)
        layout->addWidget(m_scroll);
    else
        board->layout()->addWidget(m_scroll);
}

// isSignalConnected is a protected member of QObject, so the canvas has to ask through the view.
bool BoardView::takesClicks() const { return isSignalConnected(QMetaMethod::fromSignal(&BoardView::callClicked)); }

bool BoardView::takesDoubleClicks() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&BoardView::callDoubleClicked));
}

// The canvas holds a reference to this view, so it is deleted here, with the scroll area, while
// the view's members still exist. If the board was destroyed first, the pointer is already null
// and the delete does nothing.
BoardView::~BoardView()
{
    ClearBoard();
    delete m_scroll.data();
}

QWidget *BoardView::canvas() const { return m_canvas; }

int BoardView::tilesPerRow() const
{
    if (!m_board)
        return 1;
    // The width the board gives, less a scroll bar's: the count does not change when the bar
    // comes and goes.
    const int bar = m_scroll ? m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll) : 0;
    // At least one, even on a board narrower than a tile; tileRect and tileAt divide by this
    // number.
    return qMax(1, (m_board->width() - bar) / TilePlanner::TileWidth);
}

QRect BoardView::tileRect(int index) const
{
    if (index < 0 || index >= m_tiles.size())
        return {};
    const int perRow = tilesPerRow();
    const int width = TilePlanner::TileWidth;
    const int height = TilePlanner::TileHeight;
    // Fills rows from left to right: with 3 per row, index 7 is in column 1 of row 2, both counted
    // from 0.
    return QRect((index % perRow) * width, (index / perRow) * height, width, height);
}

// Returns the first cell with that name in canvas coordinates, so names should be unique within a
// tile. An unknown name gives an empty rectangle, which contains no point and so takes no clicks.
QRect BoardView::cellRect(int index, const QString &cellName) const
{
    if (index < 0 || index >= m_tiles.size())
        return {};
    for (const TileCell &cell : m_tiles[index].plan.cells)
        if (cell.name == cellName)
            return cell.geometry.translated(tileRect(index).topLeft());
    return {};
}

int BoardView::tileAt(const QPoint &point) const
{
    const int perRow = tilesPerRow();
    // Negative values must go first, because integer division rounds -5 up to 0 and would hit the
    // first tile. A point right of the last column would otherwise count as the first tile of the
    // next row.
    if (point.x() < 0 || point.y() < 0 || point.x() >= perRow * TilePlanner::TileWidth)
        return -1;
    const int index = (point.y() / TilePlanner::TileHeight) * perRow + point.x() / TilePlanner::TileWidth;
    if (index >= m_tiles.size() || !tileRect(index).contains(point))
        return -1;
    return index;
}

QString BoardView::toolTip(int index) const
{
    if (index < 0 || index >= m_tiles.size())
        return {};
    const TilePlan &plan = m_tiles[index].plan;
    const Captions captions(QStringLiteral("Board"));
    QStringList lines;
    // Order of the lines: the decoded message (or the call when there is none), the country, the
    // meaning of each cell that has one, and the note on the log.
    lines << (plan.decode.isEmpty() ? plan.call : plan.decode);
    for (const TileCell &cell : plan.cells)
        if (cell.name == QLatin1String("country") && !cell.caption.isEmpty())
            lines << cell.caption;
    for (const TileCell &cell : plan.cells) {
        if (cell.meaning.isEmpty())
            continue;
        QString text = captions.text(cell.meaning);
        // Only some texts have a place for the band; for those a cell named 20 is put in as 20m.
        if (text.contains(QLatin1String("%1")))
            text = text.arg(cell.name + QLatin1Char('m'));
        lines << QStringLiteral("• ") + text;
    }
    if (plan.logUnknown)
        lines << captions.text(QStringLiteral("TileLogUnknown"));
    return lines.join(QLatin1Char('\n'));
}

void BoardView::setMaxTiles(int tiles)
{
    // Never below one, so that draw always has room for the new tile. Raising the limit does not
    // bring back tiles already pushed out.
    m_maxTiles = qMax(1, tiles);
    if (m_tiles.size() > m_maxTiles) {
        pushOut(int(m_tiles.size()) - m_maxTiles);
        showFloodCount();
        layoutChanged();
    }
}

void BoardView::setWaitingText(const QString &text)
{
    if (text == m_waiting)
        return;
    m_waiting = text;
    // The text is painted only on an empty board, so with tiles present there is nothing to
    // redraw.
    if (m_canvas && m_tiles.isEmpty())
        m_canvas->update();
}

// Does all the text measuring for a tile, so that painting need not. The four lists run parallel
// to the plan's cells and must each get exactly one entry per cell, as paintEvent reads them by
// the same index. The serial is left for draw to set.
BoardView::DrawnTile BoardView::prepare(const TilePlan &plan) const
{
    DrawnTile tile;
    tile.plan = plan;
    tile.pointSizes.reserve(plan.cells.size());
    tile.twoLines.reserve(plan.cells.size());
    tile.textColors.reserve(plan.cells.size());
    tile.stretches.reserve(plan.cells.size());
    const QFont base = m_canvas ? m_canvas->font() : QFont();
    for (const TileCell &cell : plan.cells) {
        const int oneLine = fittedPointSize(base, cell);
        const int twoLines = twoLinePointSize(base, cell, oneLine);
        const int pointSize = twoLines > 0 ? twoLines : oneLine;
        tile.pointSizes.push_back(pointSize);
        tile.twoLines.push_back(twoLines > 0);
        // 0 leaves the font's own width; cellFont sets a stretch only above it.
        int stretch = 0;
        // A caption fitted above the smallest size fits its cell as it is.
        if (twoLines <= 0 && pointSize <= MinPointSize && !cell.caption.isEmpty()) {
            QFont font = base;
            font.setPointSize(pointSize);
            font.setBold(cell.bold);
            const int advance = QFontMetrics(font).horizontalAdvance(cell.caption);
            // A cell 30 pixels wide with a caption of 50 gets 100 * 30 / 50 = 60 percent. A
            // caption of 80 would need 37, but 50 is the lowest used, and the rest is clipped when
            // painted.
            if (advance > cell.geometry.width())
                stretch = qMax(50, 100 * cell.geometry.width() / advance);
        }
        tile.stretches.push_back(stretch);
        tile.textColors.push_back(cell.off ? ReadableText(cell.text, cell.background, InactiveContrast) : cell.text);
    }
    return tile;
}

void BoardView::pushOut(int count)
{
    if (count <= 0)
        return;
    const int n = qMin(count, int(m_tiles.size()));
    // Must be read before the erase: it is the serial of the first tile that stays, or the next
    // one to be given out when none stays. Everything below it has left the board.
    const quint64 below = n < m_tiles.size() ? m_tiles[n].serial : m_nextSerial;
    m_tiles.erase(m_tiles.begin(), m_tiles.begin() + n);
    m_hidden += n;
    if (m_canvas)
        m_canvas->forgetAccessible(below);
}

void BoardView::addSkippedDecodes(int count)
{
    if (count <= 0)
        return;
    // Compares before adding, because the sum itself could overflow; the count stays at the
    // largest int once it gets there.
    m_skipped = count > std::numeric_limits<int>::max() - m_skipped ? std::numeric_limits<int>::max() : m_skipped + count;
    showFloodCount();
}

// Puts a "+N" label in the board's top right corner, made at the first need and reused until
// ClearBoard deletes it. N adds tiles pushed out and decodes skipped; the tooltip and the
// accessible name tell them apart.
void BoardView::showFloodCount()
{
    if ((m_hidden == 0 && m_skipped == 0) || !m_board)
        return;
    if (!m_floodCount) {
        m_floodCount = new QLabel(m_board);
        m_floodCount->setObjectName(QStringLiteral("floodCount"));
        m_floodCount->setTextFormat(Qt::PlainText);
        m_floodCount->setAlignment(Qt::AlignCenter);
        m_floodCount->setAutoFillBackground(true);
        keepToolTips(m_floodCount);
    }
    // Added in 64 bits, since the skipped count alone can already be the largest int.
    const QString text = QStringLiteral("+%1").arg(qint64(m_hidden) + m_skipped);
    m_floodCount->setText(text);
    const Captions captions(QStringLiteral("Board"));
    QStringList says;
    if (m_hidden > 0)
        says << captions.text(QStringLiteral("TilesHidden"), QStringLiteral("%1")).arg(m_hidden);
    if (m_skipped > 0)
        says << captions.text(QStringLiteral("DecodesSkipped"), QStringLiteral("%1")).arg(m_skipped);
    m_floodCount->setAccessibleName(says.join(QStringLiteral("; ")));
    m_floodCount->setToolTip(m_floodCount->accessibleName());
    m_floodCount->adjustSize();
    // Unlike tilesPerRow, this counts the scroll bar only while it is visible, so the label sits
    // right against the bar or the board's edge.
    const int bar = m_scroll && m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0;
    m_floodCount->move(qMax(0, m_board->width() - bar - m_floodCount->width()), 0);
    m_floodCount->show();
    m_floodCount->raise();
}

void BoardView::layoutChanged()
{
    if (!m_canvas)
        return;
    const int perRow = tilesPerRow();
    // Rounds up so that a part-filled row counts: 7 tiles at 3 per row give (7 + 2) / 3 = 3 rows,
    // and no tiles give 0.
    const int rows = int((m_tiles.size() + perRow - 1) / perRow);
    const int height = rows * TilePlanner::TileHeight;
    m_canvas->setMinimumHeight(height);
    m_canvas->update();
    // Reports the height only when it differs from the last one, so a listener that resizes the
    // board in answer does not start an endless exchange.
    if (height != m_lastContentHeight) {
        m_lastContentHeight = height;
        emit contentHeightChanged(height);
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent event(m_canvas.data(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void BoardView::draw(const TilePlan &plan)
{
    if (!m_board || !m_canvas)
        return;
    if (m_tiles.size() >= m_maxTiles) {
        // Makes room before adding: with a limit of 40 and 40 tiles, one is pushed out and the
        // board is back at 40 after the append.
        pushOut(int(m_tiles.size()) - m_maxTiles + 1);
        showFloodCount();
        m_tiles.append(prepare(plan));
        // Serials must keep growing in list order, as tileBySerial searches by halves and pushOut
        // forgets by a lower limit.
        m_tiles.last().serial = m_nextSerial++;
        layoutChanged(); // every tile moved one place back
        return;
    }
    m_tiles.append(prepare(plan));
    m_tiles.last().serial = m_nextSerial++;
    const int perRow = tilesPerRow();
    const int rows = int((m_tiles.size() + perRow - 1) / perRow);
    // A new row changes the height, and the first tile must wipe the waiting text from the whole
    // canvas. Otherwise the earlier tiles stay where they are and repainting the new one is
    // enough.
    if (rows * TilePlanner::TileHeight != m_lastContentHeight || m_tiles.size() == 1)
        layoutChanged();
    else
        m_canvas->update(tileRect(int(m_tiles.size()) - 1));
}

// Empties the board and resets both counts, but not the serials: a press begun before the clearing
// can then never match a tile drawn after it.
void BoardView::ClearBoard()
{
    if (m_canvas)
        m_canvas->forgetAccessible(0);
    m_tiles.clear();
    m_hidden = 0;
    m_skipped = 0;
    // The label goes with its counts; the pointer becomes null by itself, and showFloodCount makes
    // a new label when one is needed again.
    delete m_floodCount.data();
    layoutChanged();
}

#include "BoardView.moc"
