#include "alert/BoardView.h"

#include "settings/WindowSupport.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {

// One borderless cell of a tile. Its caption is also its accessible name, so screen readers
// and UI automation read the board.
class TileCellLabel : public QLabel {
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

TileCellLabel::TileCellLabel(const TileCell &cell, QWidget *tile) : QLabel(cell.caption, tile)
{
    setObjectName(cell.name);
    setAccessibleName(cell.caption);
    setGeometry(cell.geometry);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::NoFrame);
    setMargin(0);
    setIndent(0);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    QFont f = font();
    f.setPointSize(cell.pointSize);
    f.setBold(cell.bold);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Window, cell.background);
    if (cell.text.isValid())
        p.setColor(QPalette::WindowText, cell.text);
    setPalette(p);
}

void TileCellLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TileCellLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    // The release that ends a double-click is not a second click.
    const bool afterDouble = m_afterDouble;
    m_afterDouble = false;
    if (click && !afterDouble && onClick)
        onClick();
    else
        QLabel::mouseReleaseEvent(event);
}

void TileCellLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !onDoubleClick)
        return QLabel::mouseDoubleClickEvent(event);
    m_pressed = false;
    m_afterDouble = true;
    onDoubleClick();
}

} // namespace

BoardView::BoardView(QWidget *board, Actions actions, QObject *parent)
    : QObject(parent), m_board(board), m_actions(std::move(actions))
{
}

BoardView::~BoardView() { ClearBoard(); }

void BoardView::makeRoom(QRect &geometry)
{
    if (geometry.left() + geometry.width() <= m_board->width())
        return;
    m_tiles.removeAll(QPointer<QFrame>());
    const int step = qMax(1, geometry.width());
    const int capacity = qMax(1, m_board->width() / step);
    while (!m_tiles.isEmpty() && m_tiles.size() >= capacity) {
        delete m_tiles.takeFirst().data();
        ++m_hidden;
        for (const auto &tile : std::as_const(m_tiles))
            tile->move(tile->x() - step, tile->y());
    }
    geometry.moveLeft(m_tiles.isEmpty() ? 0 : m_tiles.last()->x() + step);
    if (m_hidden == 0)
        return;
    if (!m_floodCount) {
        m_floodCount = new QLabel(m_board);
        m_floodCount->setObjectName(QStringLiteral("floodCount"));
        m_floodCount->setTextFormat(Qt::PlainText);
        m_floodCount->setAlignment(Qt::AlignCenter);
        m_floodCount->setAutoFillBackground(true);
    }
    const QString text = QStringLiteral("+%1").arg(m_hidden);
    m_floodCount->setText(text);
    m_floodCount->setAccessibleName(QStringLiteral("%1 older tiles not shown").arg(m_hidden));
    m_floodCount->setToolTip(m_floodCount->accessibleName());
    m_floodCount->adjustSize();
    m_floodCount->move(qMax(0, m_board->width() - m_floodCount->width()), 0);
    m_floodCount->show();
}

void BoardView::draw(const TilePlan &plan)
{
    if (!m_board)
        return;
    QRect geometry = plan.geometry;
    makeRoom(geometry);
    auto *tile = new QFrame(m_board);
    tile->setObjectName(QStringLiteral("tile"));
    tile->setAccessibleName(plan.call);
    tile->setGeometry(geometry);
    for (const TileCell &cell : plan.cells) {
        auto *label = new TileCellLabel(cell, tile);
        if (cell.name == QLatin1String("call")) {
            label->setCursor(Qt::PointingHandCursor);
            const QString call = cell.caption;
            QWidget *board = m_board;
            // The actions reach other windows and WSJT-X; a failure shows in the error box.
            label->onClick = [this, board, call] {
                if (m_actions.click)
                    runGuarded(board, [&] { m_actions.click(call); });
            };
            label->onDoubleClick = [this, board, call] {
                if (m_actions.doubleClick)
                    runGuarded(board, [&] { m_actions.doubleClick(call); });
            };
        }
    }
    tile->show();
    m_tiles.append(tile);
    if (m_floodCount)
        m_floodCount->raise();
}

void BoardView::ClearBoard()
{
    while (!m_tiles.isEmpty()) {
        QPointer<QFrame> tile = m_tiles.takeLast();
        // Deleted now, not later: a busy period must not pile up tiles waiting for the event loop.
        delete tile.data();
    }
    m_hidden = 0;
    delete m_floodCount.data();
}

QList<QFrame *> BoardView::tiles() const
{
    QList<QFrame *> out;
    for (const auto &t : m_tiles)
        if (t)
            out.append(t);
    return out;
}
