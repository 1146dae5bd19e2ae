#include "alert/AlertBoard.h"
#include "alert/BoardFakes.h"
#include "settings/Clock.h"
#include "settings/OperatorError.h"

#include <QTest>

// The board from the decode hand-over to the drawn tile and the clearing, with the reference data
// and the log replaced by fakes and the window by a journal of what it was asked to do.
namespace {

// The one-second timer with the contact's mode as the contact window tells it.
void tick(AlertBoard &board, const QString &mode)
{
    board.setMode(mode);
    board.Timer1Timer();
}

// The QSO session's side: each answer to the operator as a journal line.
class JournalAnswers : public AnswerReceiver {
public:
    explicit JournalAnswers(QStringList &journal) : m_journal(journal) {}
    void answerToMe(const QString &call, const QString &third) override { m_journal << "qso " + call + " " + third; }

private:
    QStringList &m_journal;
};

} // namespace

class TestAlertBoard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void decodesBecomeTilesSideBySide();
    void failingDecodeLeavesNothing_data();
    void failingDecodeLeavesNothing();
    void unknownPrefixIsNoFailure();
    void answerToMeComesBeforeTheTile();
    void clearingStartsAgainAtTheLeft();
    void bandFollowsTheFrequencyTold();
    void replayedDecodesOfTheShownPeriodOnly();

private:
    // A board told the operator's call, 20 m and FT8, its tiles and clearings in the journal.
    std::unique_ptr<AlertBoard> makeBoard();

    FakeReference m_reference;
    FakeCounts m_counts;
    std::unique_ptr<TilePlanner> m_planner;
    ManualClock m_clock;
    QStringList m_journal;
    JournalAnswers m_answers{m_journal};
    bool m_appendFails = false;
    ColorTexts m_savedColors;
};

void TestAlertBoard::init()
{
    m_counts.log = fixtureLog();
    m_planner = std::make_unique<TilePlanner>(m_reference, m_counts);
    m_journal.clear();
    m_appendFails = false;
    m_savedColors = ColorTexts::instance();
    ColorTexts::instance() = distinctColors();
}

void TestAlertBoard::cleanup() { ColorTexts::instance() = m_savedColors; }

std::unique_ptr<AlertBoard> TestAlertBoard::makeBoard()
{
    AlertBoard::Hooks h;
    h.languageCode = [] { return QStringLiteral("EN"); };
    h.appendHeardLocator = [this](const QString &call, const QString &text) {
        if (m_appendFails)
            throw KelvoranError("decodeloc.kvl: no such file");
        m_journal << "heard " + call + "=" + text;
    };
    auto board = std::make_unique<AlertBoard>(*m_planner, h, &m_clock);
    board->setAnswerReceiver(&m_answers);
    board->setStationCall(QStringLiteral("Q9ME"));
    board->setFrequency(14074000);
    board->setMode(QStringLiteral("FT8"));
    connect(board.get(), &AlertBoard::tileReady, this, [this](const TilePlan &plan) {
        m_journal << QStringLiteral("tile %1 %2").arg(plan.call, plan.cell("mode").caption);
    });
    connect(board.get(), &AlertBoard::cleared, this, [this] { m_journal << "clear"; });
    return board;
}

void TestAlertBoard::decodesBecomeTilesSideBySide()
{
    const auto made = makeBoard();
    AlertBoard &board = *made;
    board.handleDecode("~", "CQ Q5NEW JN05");
    board.handleDecode("~", "CQ");                 // one word: nothing
    board.handleDecode("~", "CQ RRR JN05");        // not a call
    board.handleDecode("#", "CQ DX Q1ABC JN58");    // new in JT65 on 20 m
    board.handleDecode("~", "CQ Q1ABC JN58");       // worked before in FT8: no heard line
    board.handleDecode("~", "Q1ABC DX");            // names no call
    wsjtx::DecodeMessage decode;
    decode.isNew = true;
    decode.mode = "@";
    decode.message = "QRZ Q2JPN PM95";
    board.decodeReceived(decode);
    QCOMPARE(m_journal, (QStringList{"heard Q5NEW=JN05", "tile Q5NEW FT8", "heard Q1ABC=JN58",
                                     "tile Q1ABC JT65", "tile Q1ABC FT8", "heard Q2JPN=PM95",
                                     "tile Q2JPN JT9"}));

    // A CQ without locator is heard without one: the message's text is never taken for it.
    m_journal.clear();
    board.handleDecode("~", "CQ DX Q5NEX");
    board.handleDecode("~", "CQ Q5NEY");
    board.handleDecode("~", "CQ Q5NEZ jn05ab");
    QCOMPARE(m_journal, (QStringList{"tile Q5NEX FT8", "tile Q5NEY FT8", "heard Q5NEZ=JN05ab",
                                     "tile Q5NEZ FT8"}));

    m_journal.clear();
    board.setOnlyCQ(true);
    board.handleDecode("~", "QRZ Q5NEW JN05");
    board.handleDecode("~", "Q9ME Q5NEW -05");
    QCOMPARE(m_journal, (QStringList{"qso Q5NEW -05", "tile Q5NEW FT8"}));
}

void TestAlertBoard::failingDecodeLeavesNothing_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("appendFails");
    QTest::addColumn<bool>("countsFail");
    QTest::newRow("short entity record") << "Q9ME Q8ABC JN05" << false << false;
    QTest::newRow("heard-locators file missing") << "CQ Q5NEW JN05" << true << false;
    QTest::newRow("log unreadable") << "Q9ME Q1ABC R-07" << false << true;
}

void TestAlertBoard::failingDecodeLeavesNothing()
{
    QFETCH(QString, message);
    QFETCH(bool, appendFails);
    QFETCH(bool, countsFail);
    const auto made = makeBoard();
    AlertBoard &board = *made;
    board.handleDecode("~", "Q7OTH Q1ABC -12");
    m_journal.clear();
    m_appendFails = appendFails;
    m_counts.failing = countsFail;
    QVERIFY_THROWS_EXCEPTION(KelvoranError, board.handleDecode("~", message));
    QCOMPARE(m_journal, QStringList());
    m_appendFails = false;
    m_counts.failing = false;
    board.handleDecode("~", "Q7OTH Q5NEW -12");
    QCOMPARE(m_journal, QStringList{"tile Q5NEW FT8"});
}

// Many false decodes carry a call no prefix matches: no tile, no side effect, and nothing thrown
// (the listener would tell the operator of a failure). A station calling the operator always
// gets its tile, whatever the reference data say.
void TestAlertBoard::unknownPrefixIsNoFailure()
{
    const auto made = makeBoard();
    AlertBoard &board = *made;
    board.handleDecode("~", "Q7OTH Q1ABC -12");
    m_journal.clear();
    for (const char *message : {"CQ Q0XYZ JN05", "Q7OTH Q0XYZ R-12", "Q9MEX Q0XYZ -05"})
        board.handleDecode("~", QLatin1String(message));
    QCOMPARE(m_journal, QStringList());
    board.handleDecode("~", "Q9ME Q0XYZ -05");
    QCOMPARE(m_journal, (QStringList{"qso Q0XYZ -05", "tile Q0XYZ FT8"}));
    m_journal.clear();
    board.handleDecode("~", "CQ Q5NEW JN05");
    QCOMPARE(m_journal, (QStringList{"heard Q5NEW=JN05", "tile Q5NEW FT8"}));
    // A short entity record is a damaged file: a failure, told in the interface's language.
    try {
        board.handleDecode("~", "Q9ME Q8ABC JN05");
        QFAIL("a short entity record made a tile");
    } catch (const OperatorError &e) {
        QVERIFY(englishText(e).contains(QStringLiteral("instead of 9")));
        QVERIFY2(!e.message().contains(QStringLiteral("instead of")) && e.message().contains(QStringLiteral("Q8ABC")),
                 qPrintable(e.message()));
    }
}

void TestAlertBoard::answerToMeComesBeforeTheTile()
{
    const auto made = makeBoard();
    AlertBoard &board = *made;
    board.handleDecode("~", "Q9ME Q1ABC RR73");
    QCOMPARE(m_journal, (QStringList{"qso Q1ABC RR73", "tile Q1ABC FT8"}));
}

void TestAlertBoard::clearingStartsAgainAtTheLeft()
{
    m_clock.now = QDateTime(QDate(2026, 12, 15), QTime(12, 0, 9, 500), Qt::UTC);
    const auto made = makeBoard();
    AlertBoard &board = *made;
    tick(board, "FT8");
    board.handleDecode("~", "CQ Q1ABC JN58");
    board.handleDecode("~", "CQ Q2JPN PM95");
    QCOMPARE(m_journal.count("clear"), 0);
    m_clock.now = m_clock.now.addMSecs(1900); // 11.4: the FT8 boundary
    tick(board, "FT8");
    QCOMPARE(m_journal.last(), QStringLiteral("clear"));
    board.handleDecode("~", "CQ Q1ABC JN58");
    QCOMPARE(m_journal.last(), QStringLiteral("tile Q1ABC FT8"));
    m_clock.now = m_clock.now.addMSecs(300); // same second again: the new tile stays
    tick(board, "FT8");
    QCOMPARE(m_journal.last(), QStringLiteral("tile Q1ABC FT8"));
    // JT65 waits for second 48; an empty mode never clears.
    m_clock.now = QDateTime(QDate(2026, 12, 15), QTime(12, 0, 47, 900), Qt::UTC);
    tick(board, "");
    m_clock.now = m_clock.now.addMSecs(1000);
    tick(board, "");
    QCOMPARE(m_journal.last(), QStringLiteral("tile Q1ABC FT8"));
    m_clock.now = QDateTime(QDate(2026, 12, 15), QTime(12, 1, 47, 900), Qt::UTC);
    tick(board, "JT65");
    QCOMPARE(m_journal.last(), QStringLiteral("tile Q1ABC FT8"));
    m_clock.now = m_clock.now.addMSecs(200);
    tick(board, "JT65");
    QCOMPARE(m_journal.last(), QStringLiteral("clear"));
    QCOMPARE(m_journal.count("clear"), 2);
}

void TestAlertBoard::bandFollowsTheFrequencyTold()
{
    const auto board = makeBoard();
    QStringList bands;
    connect(board.get(), &AlertBoard::tileReady, this, [&](const TilePlan &plan) { bands << plan.band; });
    board->handleDecode("~", "CQ Q1ABC JN58");
    board->setFrequency(7074000);
    board->handleDecode("~", "CQ Q1ABC JN58");
    board->setFrequency(0); // no status yet
    board->handleDecode("~", "CQ Q1ABC JN58");
    QCOMPARE(bands, (QStringList{"20m", "40m", ""}));
}

void TestAlertBoard::replayedDecodesOfTheShownPeriodOnly()
{
    // The answer to a Replay at start-up: WSJT-X sends its whole Band Activity again, not new.
    // At 12:00:19 in FT4 the board shows the period of 12:00:07.5 (cleared at 12:00:12.5).
    m_clock.now = QDateTime(QDate(2026, 12, 15), QTime(12, 0, 19), Qt::UTC);
    const auto made = makeBoard();
    AlertBoard &board = *made;
    board.setMode(QStringLiteral("FT4"));
    auto replayed = [&](QTime time, const char *text, bool isNew = false) {
        wsjtx::DecodeMessage d;
        d.isNew = isNew;
        d.time = quint32(time.msecsSinceStartOfDay());
        d.mode = "+";
        d.message = text;
        board.decodeReceived(d);
    };
    replayed(QTime(11, 59, 45), "CQ Q5NEW JN05");           // older periods: no tile
    replayed(QTime(12, 0, 0), "CQ Q5NEW JN05");
    replayed(QTime(12, 0, 7, 500), "CQ Q2JPN PM95");          // the period shown
    replayed(QTime(12, 0, 15), "CQ Q1ABC JN58");              // the one being decoded next
    replayed(QTime(11, 59, 45), "CQ Q1ABC JN58", true);      // a new decode is never held back
    QCOMPARE(m_journal.join(" / "), (QStringList{"heard Q2JPN=PM95", "tile Q2JPN FT4", "heard Q1ABC=JN58",
                                     "tile Q1ABC FT4", "heard Q1ABC=JN58", "tile Q1ABC FT4"})
                                        .join(" / "));
    // Just after midnight a decode of 23:59:45 is yesterday's, not tomorrow's.
    m_journal.clear();
    m_clock.now = QDateTime(QDate(2026, 12, 16), QTime(0, 0, 3), Qt::UTC);
    replayed(QTime(23, 59, 52, 500), "CQ Q2JPN PM95");
    replayed(QTime(23, 59, 45), "CQ Q2JPN PM95");
    QCOMPARE(m_journal, (QStringList{"heard Q2JPN=PM95", "tile Q2JPN FT4"}));
}

QTEST_GUILESS_MAIN(TestAlertBoard)
#include "TestAlertBoard.moc"
