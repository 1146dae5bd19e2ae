#include "alert/AlertBoard.h"
#include "alert/BoardFakes.h"
#include "alert/BoardView.h"
#include "settings/Clock.h"
#include "wsjtx/WsjtxLink.h"
#include "wsjtx/WsjtxMessages.h"

#include <QFrame>
#include <QLabel>
#include <QTest>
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
    void clearingAtPeriodBoundaries_data();
    void clearingAtPeriodBoundaries();

private:
    void decode(const QString &mode, const QString &message, int snr = -10);
    void compareTile(QFrame *tile, const TilePlan &plan);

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
    m_view = std::make_unique<BoardView>(
        m_board.get(), BoardView::Actions{[this](const QString &call) { m_actions << "click " + call; },
                                          [this](const QString &call) { m_actions << "double " + call; }});
    AlertBoard::Hooks hooks;
    hooks.languageCode = [] { return QStringLiteral("EN"); };
    hooks.appendHeardLocator = [](const QString &, const QString &) {};
    hooks.answerToMe = [](const QString &, const QString &) {};
    m_alert = std::make_unique<AlertBoard>(*m_planner, hooks, &m_clock);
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

void TestBoardView::compareTile(QFrame *tile, const TilePlan &plan)
{
    QCOMPARE(tile->geometry(), plan.geometry);
    QCOMPARE(tile->parentWidget(), m_board.get());
    const auto labels = tile->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(qsizetype(labels.size()), qsizetype(plan.cells.size()));
    for (size_t i = 0; i < plan.cells.size(); ++i) {
        const TileCell &cell = plan.cells[i];
        QLabel *label = labels[qsizetype(i)]; // in creation order
        const QByteArray where = (plan.call + " " + cell.name).toUtf8();
        QVERIFY2(label->objectName() == cell.name, where);
        QVERIFY2(label->geometry() == cell.geometry, where);
        QVERIFY2(label->text() == cell.caption, where);
        QVERIFY2(label->accessibleName() == cell.caption, where);
        QVERIFY2(label->font().pointSize() == cell.pointSize, where);
        QVERIFY2(label->font().bold() == cell.bold, where);
        QVERIFY2(label->frameShape() == QFrame::NoFrame, where);
        QVERIFY2(label->alignment() == Qt::AlignCenter, where);
        QVERIFY2(label->palette().color(QPalette::Window) == cell.background, where);
        if (cell.text.isValid())
            QVERIFY2(label->palette().color(QPalette::WindowText) == cell.text, where);
        QVERIFY2((label->cursor().shape() == Qt::PointingHandCursor) == (cell.name == "call"), where);
    }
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
    const auto tiles = m_view->tiles();
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tiles[i]->geometry().left(), 124 * i);
        compareTile(tiles[i], m_plans[size_t(i)]);
    }
    QCOMPARE(tiles[1]->findChild<QLabel *>("REG")->text(), QStringLiteral("STATE"));
    QCOMPARE(tiles[3]->findChild<QLabel *>("REG")->text(), QStringLiteral("DEPT"));
    QCOMPARE(tiles[2]->findChild<QLabel *>("mode")->text(), QStringLiteral("JT65"));
}

void TestBoardView::callCellClickAndDoubleClick()
{
    decode("~", "CQ Q5NEW JN05");
    QCOMPARE(m_view->tiles().size(), 1);
    QLabel *call = m_view->tiles()[0]->findChild<QLabel *>("call");
    QLabel *country = m_view->tiles()[0]->findChild<QLabel *>("country");
    QTest::mouseClick(call, Qt::LeftButton);
    QCOMPARE(m_actions, QStringList{"click Q5NEW"});
    QTest::mouseClick(country, Qt::LeftButton); // only the call cell acts
    QCOMPARE(m_actions.size(), 1);
    m_actions.clear();
    // A double-click: the click of its first press, then the reply.
    QTest::mouseClick(call, Qt::LeftButton);
    QTest::mouseDClick(call, Qt::LeftButton);
    QCOMPARE(m_actions, (QStringList{"click Q5NEW", "double Q5NEW"}));
}

void TestBoardView::failingDecodeDrawsNothing()
{
    decode("~", "CQ Q5NEW JN05");
    m_counts.failing = true;
    decode("~", "CQ Q1ABC JN58");
    QCOMPARE(m_view->tiles().size(), 1);
    QCOMPARE(m_errors, QStringList{"ERROR : database is locked"});
    QCOMPARE(m_alert->TileLeft(), 124);
    m_counts.failing = false;
    decode("~", "CQ Q1ABC JN58");
    QCOMPARE(m_view->tiles().size(), 2);
    QCOMPARE(m_view->tiles()[1]->geometry().left(), 124);
    // A call without an entity record is a failing decode too.
    decode("~", "CQ Q7XYZ JN58");
    QCOMPARE(m_view->tiles().size(), 2);
    QCOMPARE(m_errors.size(), 2);
}

// The board is 800 wide: six tiles of 124. Ten decodes in a period: the last six show, left to
// right, and the board says four more came.
void TestBoardView::floodKeepsTheNewestTilesAndCountsTheRest()
{
    for (int i = 0; i < 10; ++i) {
        TilePlan plan;
        plan.call = QStringLiteral("Q%1ABC").arg(i);
        plan.geometry = QRect(124 * i, 0, 124, 102);
        TileCell call;
        call.name = QStringLiteral("call");
        call.caption = plan.call;
        call.geometry = QRect(0, 0, 124, 20);
        plan.cells.push_back(call);
        m_view->draw(plan);
    }
    const auto tiles = m_view->tiles();
    QCOMPARE(tiles.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(tiles[i]->accessibleName(), QStringLiteral("Q%1ABC").arg(i + 4));
        QCOMPARE(tiles[i]->geometry(), QRect(124 * i, 0, 124, 102));
    }
    QCOMPARE(m_view->hiddenTiles(), 4);
    auto *count = m_board->findChild<QLabel *>(QStringLiteral("floodCount"));
    QVERIFY(count);
    QCOMPARE(count->text(), QStringLiteral("+4"));
    QVERIFY(count->isVisible());
    QCOMPARE(m_board->findChildren<QFrame *>(QStringLiteral("tile")).size(), 6); // the others are gone
    // A double-click on a moved tile still answers its own call.
    QTest::mouseDClick(tiles[0]->findChild<QLabel *>(QStringLiteral("call")), Qt::LeftButton);
    QVERIFY(m_actions.contains(QStringLiteral("double Q4ABC")));

    m_view->ClearBoard();
    QCOMPARE(m_view->hiddenTiles(), 0);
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

    QPointer<QFrame> first = m_view->tiles()[0];
    QPointer<QLabel> cell = first->findChild<QLabel *>("call");
    m_clock.now = QDateTime(day, after, Qt::UTC);
    m_alert->setMode(mode);
    m_alert->Timer1Timer();
    QVERIFY(m_view->tiles().isEmpty());
    QVERIFY(first.isNull());
    QVERIFY(cell.isNull());
    QVERIFY(m_board->findChildren<QLabel *>().isEmpty());
    QVERIFY(m_udp->logLines().isEmpty());
    QCOMPARE(m_alert->TileLeft(), 0);

    // A second tick in the same second keeps the tiles that arrived since.
    decode("~", "CQ Q5NEW JN05");
    m_clock.now = m_clock.now.addMSecs(500);
    m_alert->setMode(mode);
    m_alert->Timer1Timer();
    QCOMPARE(m_view->tiles().size(), 1);
    QCOMPARE(m_view->tiles()[0]->geometry().left(), 0);

    // The tiles go with the view.
    m_udp->setDecodeReceiver(nullptr);
    m_alert.reset();
    m_view.reset();
    QVERIFY(m_board->findChildren<QFrame *>().isEmpty());
}

QTEST_MAIN(TestBoardView)
#include "TestBoardView.moc"
