#include "alert/AlertBoard.h"
#include "alert/BoardFakes.h"
#include "alert/BoardView.h"
#include "common/BoardCells.h"
#include "settings/Clock.h"
#include "wsjtx/WsjtxLink.h"
#include "wsjtx/WsjtxMessages.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QUdpSocket>

// Decodes handed over by the UDP window become tiles drawn on a board widget, cell for cell as
// their descriptions say, and the one-second timer wipes them at the period boundaries.
class TestBoardView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void drawnTilesMatchTheirDescriptions();
    void callCellClickAndDoubleClick();
    void failingDecodeDrawsNothing();
    void floodKeepsTheNewestTilesAndCountsTheRest();
    void skippedDecodesJoinTheFloodCount();
    void clearingAtPeriodBoundaries_data();
    void clearingAtPeriodBoundaries();
    void tilesWrapIntoRowsAndReflow();
    void captionsFitTheirCells();
    void hiddenBandsLeaveTheirWidthToTheOthers();
    void tooltipAndWaitingText();

private:
    void decode(const QString &mode, const QString &message, int snr = -10);
    void compareTile(int index, const TilePlan &plan);
    static TilePlan plainTile(const QString &call);

    FakeReference m_reference;
    FakeCounts m_counts;
    std::unique_ptr<TilePlanner> m_planner;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(12, 0, 5), Qt::UTC)};
    ColorTexts m_savedColors;
    std::unique_ptr<QWidget> m_board;
    std::unique_ptr<WsjtxLink> m_udp;
    std::unique_ptr<BoardView> m_view;
    std::unique_ptr<AlertBoard> m_alert;
    std::vector<TilePlan> m_plans;
    QStringList m_actions;
    QStringList m_errors;
};

void TestBoardView::init()
{
    m_counts.log = fixtureLog();
    m_counts.failing = false;
    m_planner = std::make_unique<TilePlanner>(m_reference, m_counts);
    m_savedColors = ColorTexts::instance();
    ColorTexts::instance() = distinctColors();
    m_board = std::make_unique<QWidget>();
    m_board->resize(800, 120);
    m_udp = std::make_unique<WsjtxLink>(WsjtxLink::Ports{0, 0});
    m_udp->setErrorOutput([this](const QString &line) { m_errors << line; });
    m_view = std::make_unique<BoardView>(m_board.get());
    connect(m_view.get(), &BoardView::callClicked, this, [this](const QString &call) { m_actions << "click " + call; });
    connect(m_view.get(), &BoardView::callDoubleClicked, this,
            [this](const QString &call) { m_actions << "double " + call; });
    m_alert = std::make_unique<AlertBoard>(*m_planner,
                                           AlertBoard::Hooks{.languageCode = [] { return QStringLiteral("EN"); },
                                                             .appendHeardLocator = [](const QString &,
                                                                                      const QString &) {}},
                                           &m_clock);
    m_alert->setStationCall(QStringLiteral("Q9ME"));
    m_alert->setFrequency(14074000);
    connect(m_alert.get(), &AlertBoard::tileReady, this, [this](const TilePlan &plan) { m_plans.push_back(plan); });
    connect(m_alert.get(), &AlertBoard::tileReady, m_view.get(), &BoardView::draw);
    connect(m_alert.get(), &AlertBoard::cleared, m_view.get(), &BoardView::ClearBoard);
    connect(m_alert.get(), &AlertBoard::cleared, m_udp.get(), &WsjtxLink::clearLog);
    m_udp->setDecodeReceiver(m_alert.get());
    m_plans.clear();
    m_actions.clear();
    m_errors.clear();
    m_board->show();
}

void TestBoardView::cleanup()
{
    if (m_udp)
        m_udp->setDecodeReceiver(nullptr);
    m_alert.reset();
    m_view.reset();
    m_udp.reset();
    m_board.reset();
    ColorTexts::instance() = m_savedColors;
}

void TestBoardView::decode(const QString &mode, const QString &message, int snr)
{
    wsjtx::DecodeMessage d;
    d.isNew = true;
    d.time = 12 * 3600 * 1000;
    d.snr = snr;
    d.deltaFrequency = 1200;
    d.mode = mode;
    d.message = message;
    m_udp->IdUDPServer1UDPRead(wsjtx::buildDecode(d), 50000);
}

// The tile as drawn: its place, every cell's caption as an accessible object at the cell's place,
// the cell's background in the painted pixels, the description's font size when the caption fits.
void TestBoardView::compareTile(int index, const TilePlan &plan)
{
    const BoardView::DrawnTile &drawn = m_view->tiles()[index];
    const QRect tile = m_view->tileRect(index);
    QCOMPARE(tile.size(), QSize(TilePlanner::TileWidth, TilePlanner::TileHeight));
    QCOMPARE(drawn.plan.cells.size(), plan.cells.size());
    QAccessibleInterface *accessible = BoardCells::accessibleTile(*m_view, index);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), plan.call);
    QCOMPARE(accessible->childCount(), int(plan.cells.size()));
    const QImage picture = m_view->canvas()->grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    for (size_t i = 0; i < plan.cells.size(); ++i) {
        const TileCell &cell = plan.cells[i];
        const QByteArray where = (plan.call + " " + cell.name).toUtf8();
        const QRect at = cell.geometry.translated(tile.topLeft());
        QVERIFY2(m_view->cellRect(index, cell.name) == at, where);
        QAccessibleInterface *child = accessible->child(int(i)); // in creation order
        QVERIFY2(child && child->text(QAccessible::Name) == cell.caption, where);
        QVERIFY2(child->rect() == QRect(m_view->canvas()->mapToGlobal(at.topLeft()), at.size()), where);
        QVERIFY2((child->role() == QAccessible::Button) == (cell.name == "call"), where);
        QVERIFY2(picture.pixelColor(QPoint(at.left(), at.top()) * scale) == cell.background, where);
        const QFont font = [&] {
            QFont f = m_view->canvas()->font();
            f.setPointSize(cell.pointSize);
            f.setBold(cell.bold);
            return f;
        }();
        if (QFontMetrics(font).horizontalAdvance(cell.caption) <= cell.geometry.width() - 2)
            QVERIFY2(drawn.pointSizes[i] == cell.pointSize, where);
        if (!cell.off)
            QVERIFY2(drawn.textColors[i] == cell.text, where);
    }
}

TilePlan TestBoardView::plainTile(const QString &call)
{
    TilePlan plan;
    plan.call = call;
    TileCell cell;
    cell.name = QStringLiteral("call");
    cell.caption = call;
    cell.geometry = QRect(1, 1, 84, 19);
    cell.pointSize = 9;
    cell.background = Qt::darkGreen;
    plan.cells.push_back(cell);
    return plan;
}

void TestBoardView::drawnTilesMatchTheirDescriptions()
{
    decode("~", "CQ Q5NEW JN05");     // new station calling CQ
    decode("~", "Q9ME Q3USA R-12");   // calling the operator, US state
    decode("#", "CQ DX Q1ABC JN58");  // worked in other modes and bands
    // One more through a real socket on the listener's loopback binding, from a WSJT-X started
    // after the one above closed.
    m_udp->IdUDPServer1UDPRead(wsjtx::buildClose(), 50000);
    QUdpSocket wsjtx;
    wsjtx::DecodeMessage d;
    d.mode = "~";
    d.message = "CQ Q4FRA IN88";
    const QByteArray datagram = wsjtx::buildDecode(d);
    QCOMPARE(wsjtx.writeDatagram(datagram, QHostAddress::LocalHost, m_udp->boundPort(0)), datagram.size());
    QTRY_COMPARE_WITH_TIMEOUT(m_view->tiles().size(), 4, 30000);

    QVERIFY(m_errors.isEmpty());
    QCOMPARE(m_plans.size(), size_t(4));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(m_view->tileRect(i).topLeft(), QPoint(124 * i, 0));
        compareTile(i, m_plans[size_t(i)]);
    }
    QCOMPARE(BoardCells::cell(*m_view, 1, "REG")->caption, QStringLiteral("STATE"));
    QCOMPARE(BoardCells::cell(*m_view, 3, "REG")->caption, QStringLiteral("DEPT"));
    QCOMPARE(BoardCells::cell(*m_view, 2, "mode")->caption, QStringLiteral("JT65"));
    // Inactive captions are drawn readable on their background.
    for (const auto &tile : m_view->tiles())
        for (size_t i = 0; i < tile.plan.cells.size(); ++i)
            if (tile.plan.cells[i].off)
                QVERIFY(ContrastRatio(tile.textColors[i], tile.plan.cells[i].background) >= 3.0);
}

void TestBoardView::callCellClickAndDoubleClick()
{
    decode("~", "CQ Q5NEW JN05");
    QCOMPARE(m_view->tiles().size(), 1);
    QWidget *canvas = m_view->canvas();
    BoardCells::clickCall(*m_view, 0);
    QCOMPARE(m_actions, QStringList{"click Q5NEW"});
    QTest::mouseClick(canvas, Qt::LeftButton, {}, m_view->cellRect(0, "country").center()); // only the call cell acts
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(600, 50));                         // nor the empty board
    QCOMPARE(m_actions.size(), 1);
    m_actions.clear();
    // A double-click: the click of its first press, then the reply.
    BoardCells::clickCall(*m_view, 0);
    BoardCells::doubleClickCall(*m_view, 0);
    QCOMPARE(m_actions, (QStringList{"click Q5NEW", "double Q5NEW"}));
    // The pointer over a call: the hand.
    QTest::mouseMove(canvas, m_view->cellRect(0, "call").center());
    QCOMPARE(canvas->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(canvas, m_view->cellRect(0, "country").center());
    QCOMPARE(canvas->cursor().shape(), Qt::ArrowCursor);
    // The same actions through the accessibility tools; other cells have none.
    m_actions.clear();
    QAccessibleInterface *tile = BoardCells::accessibleTile(*m_view, 0);
    QAccessibleActionInterface *actions = tile->child(0)->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames().size(), 2);
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction(actions->actionNames()[1]);
    QCOMPARE(m_actions, (QStringList{"click Q5NEW", "double Q5NEW"}));
    QVERIFY(!tile->child(9)->actionInterface()); // country
}

void TestBoardView::failingDecodeDrawsNothing()
{
    decode("~", "CQ Q5NEW JN05");
    m_counts.failing = true;
    decode("~", "CQ Q1ABC JN58");
    QCOMPARE(m_view->tiles().size(), 1);
    QCOMPARE(m_errors, QStringList{"ERROR : database is locked"});
    m_counts.failing = false;
    decode("~", "CQ Q1ABC JN58");
    QCOMPARE(m_view->tiles().size(), 2);
    QCOMPARE(m_view->tileRect(1).left(), 124);
    // A call without an entity record makes no tile, and is no failure.
    decode("~", "CQ Q7XYZ JN58");
    QCOMPARE(m_view->tiles().size(), 2);
    QCOMPARE(m_errors.size(), 1);
}

// A board bounded to six tiles (800 wide: six per row). Ten decodes in a period: the last six
// show, left to right, and the board says four more came.
void TestBoardView::floodKeepsTheNewestTilesAndCountsTheRest()
{
    QCOMPARE(m_view->maxTiles(), BoardView::DefaultMaxTiles);
    m_view->setMaxTiles(6);
    // The first tile's accessible object is known by its id only: once its tile is pushed out it
    // is deleted, and a pointer kept to it would dangle.
    QAccessible::Id first = 0;
    for (int i = 0; i < 10; ++i) {
        m_view->draw(plainTile(QStringLiteral("Q%1ABC").arg(i)));
        if (i == 0)
            first = QAccessible::uniqueId(BoardCells::accessibleTile(*m_view, 0));
    }
    QVERIFY(first != 0);
    const auto &tiles = m_view->tiles();
    QCOMPARE(tiles.size(), 6);
    QCOMPARE(m_view->tilesPerRow(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(BoardCells::accessibleTile(*m_view, i)->text(QAccessible::Name), QStringLiteral("Q%1ABC").arg(i + 4));
        QCOMPARE(m_view->tileRect(i), QRect(124 * i, 0, 124, 102));
    }
    QVERIFY(!QAccessible::accessibleInterface(first)); // the pushed-out tile is gone for the accessibility tools too
    QCOMPARE(m_view->hiddenTiles(), 4);
    auto *count = m_board->findChild<QLabel *>(QStringLiteral("floodCount"));
    QVERIFY(count);
    QCOMPARE(count->text(), QStringLiteral("+4"));
    QVERIFY(count->isVisible());
    // A double-click on a moved tile still answers its own call.
    BoardCells::doubleClickCall(*m_view, 0);
    QVERIFY(m_actions.contains(QStringLiteral("double Q4ABC")));

    m_view->ClearBoard();
    QCOMPARE(m_view->hiddenTiles(), 0);
    QVERIFY(!m_board->findChild<QLabel *>(QStringLiteral("floodCount")));
}

void TestBoardView::skippedDecodesJoinTheFloodCount()
{
    // Decodes lost on the way (they came faster than they could be read) show in "+N" even on
    // a board that pushed nothing out, and add to the tiles pushed out; a clearing forgets both.
    m_view->addSkippedDecodes(7);
    auto *count = m_board->findChild<QLabel *>(QStringLiteral("floodCount"));
    QVERIFY(count);
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), QStringLiteral("+7"));
    QVERIFY2(count->accessibleName().contains(QLatin1String("7")), qPrintable(count->accessibleName()));
    m_view->setMaxTiles(2);
    for (int i = 0; i < 5; ++i)
        m_view->draw(plainTile(QStringLiteral("Q%1ABC").arg(i)));
    QCOMPARE(count->text(), QStringLiteral("+10"));
    m_view->addSkippedDecodes(5);
    QCOMPARE(count->text(), QStringLiteral("+15"));
    QCOMPARE(m_view->skippedDecodes(), 12);

    m_view->ClearBoard();
    QCOMPARE(m_view->skippedDecodes(), 0);
    QVERIFY(!m_board->findChild<QLabel *>(QStringLiteral("floodCount")));
    m_view->draw(plainTile(QStringLiteral("Q9ABC")));
    QVERIFY(!m_board->findChild<QLabel *>(QStringLiteral("floodCount")));
}

void TestBoardView::clearingAtPeriodBoundaries_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QTime>("before"); // a tick that does not clear
    QTest::addColumn<QTime>("after");  // the next tick: clears
    QTest::newRow("FT8 second 11") << "FT8" << QTime(12, 0, 10, 900) << QTime(12, 0, 11, 20);
    QTest::newRow("FT8 56, late tick") << "FT8" << QTime(12, 0, 55, 500) << QTime(12, 0, 57, 300);
    QTest::newRow("FT8 across the minute") << "FT8" << QTime(12, 0, 42, 500) << QTime(12, 1, 11, 0);
    QTest::newRow("JT65 second 48") << "JT65" << QTime(12, 0, 47, 990) << QTime(12, 0, 48, 0);
    QTest::newRow("JT65 48 skipped") << "JT65" << QTime(12, 0, 47, 100) << QTime(12, 0, 49, 200);
    QTest::newRow("JT9 second 48") << "JT9" << QTime(12, 0, 47, 500) << QTime(12, 0, 48, 500);
}

void TestBoardView::clearingAtPeriodBoundaries()
{
    QFETCH(QString, mode);
    QFETCH(QTime, before);
    QFETCH(QTime, after);
    const QDate day(2026, 12, 15);
    m_clock.now = QDateTime(day, before.addSecs(-1), Qt::UTC);
    m_alert->setMode(mode);
    m_alert->Timer1Timer();
    decode("~", "CQ Q5NEW JN05");
    decode("#", "CQ Q1ABC JN58");
    m_clock.now = QDateTime(day, before, Qt::UTC);
    m_alert->setMode(mode);
    m_alert->Timer1Timer();
    QCOMPARE(m_view->tiles().size(), 2);
    QVERIFY(!m_udp->logLines().isEmpty());

    QAccessibleInterface *first = BoardCells::accessibleTile(*m_view, 0);
    QAccessibleInterface *cell = first->child(0);
    QVERIFY(first->isValid() && cell->isValid());
    m_clock.now = QDateTime(day, after, Qt::UTC);
    m_alert->setMode(mode);
    m_alert->Timer1Timer();
    QVERIFY(m_view->tiles().isEmpty());
    QCOMPARE(QAccessible::queryAccessibleInterface(m_view->canvas())->childCount(), 0);
    QVERIFY(m_board->findChildren<QLabel *>().isEmpty());
    QVERIFY(m_udp->logLines().isEmpty());

    // A second tick in the same second keeps the tiles that arrived since.
    decode("~", "CQ Q5NEW JN05");
    m_clock.now = m_clock.now.addMSecs(500);
    m_alert->setMode(mode);
    m_alert->Timer1Timer();
    QCOMPARE(m_view->tiles().size(), 1);
    QCOMPARE(m_view->tileRect(0).left(), 0);

    // The tiles go with the view.
    m_udp->setDecodeReceiver(nullptr);
    m_alert.reset();
    m_view.reset();
    QVERIFY(m_board->findChildren<QWidget *>().isEmpty());
}

// Tile n sits at row n / per-row, column n % per-row; the rows re-flow when the board is resized
// and scroll when they do not fit.
void TestBoardView::tilesWrapIntoRowsAndReflow()
{
    m_board->resize(520, 250); // four per row (a scroll bar's width kept aside), two rows shown
    QTRY_COMPARE(m_view->tilesPerRow(), 4);
    for (int i = 0; i < 11; ++i)
        m_view->draw(plainTile(QStringLiteral("Q%1ABC").arg(i)));
    const auto placesFor = [&](int perRow) {
        for (int n = 0; n < 11; ++n)
            QCOMPARE(m_view->tileRect(n), QRect(124 * (n % perRow), 102 * (n / perRow), 124, 102));
    };
    placesFor(4);
    QCOMPARE(m_view->tileAt(QPoint(124 * 2 + 10, 102 + 10)), 6);
    QCOMPARE(m_view->tileAt(QPoint(124 * 3 + 10, 204 + 10)), -1); // past the last tile
    auto *scroll = m_board->findChild<QScrollArea *>(QStringLiteral("boardScroll"));
    QVERIFY(scroll);
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0); // three rows in a board of two
    // Clicking a tile of the last row after scrolling to it.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    BoardCells::clickCall(*m_view, 10);
    QCOMPARE(m_actions, QStringList{"click Q10ABC"});

    m_board->resize(1300, 250); // ten per row: two rows, no scrolling
    QTRY_COMPARE(m_view->tilesPerRow(), 10);
    placesFor(10);
    QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
    m_board->resize(100, 250); // narrower than a tile: one per row
    QTRY_COMPARE(m_view->tilesPerRow(), 1);
    placesFor(1);
}

// Long captions step down in size until they fit; nothing is cut.
void TestBoardView::captionsFitTheirCells()
{
    struct Case {
        const char *name;
        int width, pointSize;
        const char *caption;
        bool twoLines = false; // a long entity name reads better in two lines than condensed in one
    };
    const Case cases[] = {
        {"call", 84, 9, "P2V/W1ABC"},       {"call", 84, 9, "3D2/DL1ABC"},  {"call", 84, 9, "VP2V/W1ABCD/P"},
        {"country", 121, 8, "Fed. Rep. of Germany"}, {"country", 121, 8, "British Virgin Islands"},
        {"REG", 29, 7, "STATE"},            {"call", 84, 9, "Q5NEW"},
        {"country", 121, 8, "Papouasie-Nouvelle-Guinée", true},
        {"country", 121, 8, "Zones de souveraineté britannique de Chypre", true},
    };
    for (const Case &c : cases) {
        TilePlan plan = plainTile(QStringLiteral("Q1ABC"));
        TileCell &cell = plan.cells[0];
        cell.name = QLatin1String(c.name);
        cell.caption = QLatin1String(c.caption);
        cell.geometry = QRect(1, 1, c.width, 19);
        cell.pointSize = c.pointSize;
        m_view->draw(plan);
        const int size = m_view->tiles().last().pointSizes[0];
        QFont font = m_view->canvas()->font();
        font.setBold(true);
        font.setPointSize(c.pointSize);
        const bool fitsAsIs = QFontMetrics(font).horizontalAdvance(cell.caption) <= c.width - 2;
        font.setPointSize(size);
        QVERIFY2(size <= c.pointSize && (fitsAsIs ? size == c.pointSize : size < c.pointSize), c.caption);
        QCOMPARE(bool(m_view->tiles().last().twoLines[0]), c.twoLines);
        if (c.twoLines) {
            // Two lines within the cell, at a size too large for one line.
            const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, c.width - 2, 1000),
                                                                 Qt::AlignCenter | Qt::TextWordWrap, cell.caption);
            QVERIFY2(needed.width() <= c.width - 2 && needed.height() <= 19 + 2
                         && needed.height() < 3 * QFontMetrics(font).lineSpacing(), c.caption);
            QVERIFY2(QFontMetrics(font).horizontalAdvance(cell.caption) > c.width - 2, c.caption);
            continue;
        }
        QVERIFY2(QFontMetrics(font).horizontalAdvance(cell.caption) <= c.width - 2 || size == 5, c.caption);
    }
}

void TestBoardView::hiddenBandsLeaveTheirWidthToTheOthers()
{
    // Tiles drawn with fewer bands: each band cell at its wider place, its caption at the tile's
    // size, the lit one painted lit; a tile drawn before keeps its row.
    decode("~", "CQ Q1ABC JN58");
    m_planner->setShownBands({"80m", "20m", "10m"});
    decode("~", "CQ Q1ABC JN58");
    m_planner->setShownBands({"20m"});
    decode("~", "CQ Q1ABC JN58");
    QCOMPARE(m_view->tiles().size(), 3);
    const int bandCells[] = {8, 3, 1};
    for (int i = 0; i < 3; ++i) {
        compareTile(i, m_plans[size_t(i)]);
        const BoardView::DrawnTile &tile = m_view->tiles()[i];
        QCOMPARE(int(tile.plan.cells.size()), 10 + bandCells[i]);
        for (size_t c = 10; c < tile.plan.cells.size(); ++c) {
            QCOMPARE(tile.pointSizes[c], 7);
            QCOMPARE(tile.stretches[c], 0);
        }
    }
    QCOMPARE(m_view->cellRect(1, "20"), QRect(41, 81, 41, 18).translated(m_view->tileRect(1).topLeft()));
    QCOMPARE(m_view->cellRect(2, "20"), QRect(1, 81, 121, 18).translated(m_view->tileRect(2).topLeft()));
    QCOMPARE(BoardCells::cell(*m_view, 2, "20")->meaning, QStringLiteral("TileBand"));
}

void TestBoardView::tooltipAndWaitingText()
{
    // The empty board says what it waits for, also to the accessibility tools.
    m_view->setWaitingText(QStringLiteral("waiting for WSJT-X on port 2237"));
    QCOMPARE(QAccessible::queryAccessibleInterface(m_view->canvas())->text(QAccessible::Name),
             QStringLiteral("waiting for WSJT-X on port 2237"));
    const QImage empty = m_view->canvas()->grab().toImage();
    m_view->setWaitingText({});
    QVERIFY(m_view->canvas()->grab().toImage() != empty); // the line was drawn

    m_counts.log.push_back({"Q5NEW", "FT8", "40m", "230", "", "", "N"});
    decode("~", "CQ Q5NEW JN05");
    const QString tip = m_view->toolTip(0);
    const QStringList lines = tip.split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("CQ Q5NEW JN05"));
    QCOMPARE(lines.value(1), QStringLiteral("Germany"));
    // Lit: the new CQ, the new locator, the band worked before (the built-in texts); the entity
    // and its region are confirmed and worked on 20 m.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[4].startsWith(QStringLiteral("• 40m")), qPrintable(tip));
    QCOMPARE(BoardCells::accessibleTile(*m_view, 0)->text(QAccessible::Description), tip);
    // Resting the pointer on the tile shows it.
    const QPoint at = m_view->cellRect(0, "country").center();
    QHelpEvent help(QEvent::ToolTip, at, m_view->canvas()->mapToGlobal(at));
    QApplication::sendEvent(m_view->canvas(), &help);
    QTRY_COMPARE(QToolTip::text(), tip);
}

QTEST_MAIN(TestBoardView)
#include "TestBoardView.moc"
