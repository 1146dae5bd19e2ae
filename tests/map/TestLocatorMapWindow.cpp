/*
 * Drives the real map window against a temporary program tree: each case fills a log database,
 * opens the window, presses its buttons by object name and reads back labels, button styles and
 * pixels. Squares are recognised by sampling the picture for the fill colour, so the tests see
 * what was painted and not what was queried. The band and mode selection lives outside the windows
 * and outlasts them, which is why every test starts by resetting it. Log and settings have to be
 * written before open(), because the window under test is expected to reflect them at once.
 */
#include "common/TestDataTree.h"
#include "log/LogFixture.h"
#include "map/LocatorGrid.h"
#include "map/TFLocatorMonde.h"
#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

class TestLocatorMapWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paintsTheLogsSquaresOnTheMap();
    void selectionIsSharedByEveryWindow();
    void ft4IsAModeOfItsOwn();
    void pointerNamesTheSquare_data();
    void pointerNamesTheSquare();
    void emptyLogAndLanguage();
    void closingStoresGeometryAndReleases();
    void failuresAreShownAndTheMapStaysUsable();

private:
    TFLocatorMonde *open();
    // Finds a control by type and object name, hidden ones included. A wrong name ends the whole
    // run through qFatal, because QVERIFY returns without a value and cannot be used in a function
    // that returns a pointer.
    template <typename T> T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    QString text(QWidget *w, const char *name) { return child<QLabel>(w, name)->text(); }
    void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
    // The chosen button is known only by its style sheet, so this text has to match the colour the
    // window sets for the active band and mode.
    bool isGreen(QWidget *w, const char *name)
    {
        return child<QPushButton>(w, name)->styleSheet().contains(QLatin1String("#008000"));
    }
    QSet<QString> drawnSquares(const QImage &picture);

    TestDataTree *tree = nullptr;
    // The map picture without squares, in the same pixel format as the grabbed images so that raw
    // pixels can be compared.
    QImage blank;
};

// Gives each test its own tree and log. The copied map must be in place before it is loaded into
// blank; the size check catches a failed load, which would give an empty image.
void TestLocatorMapWindow::init()
{
    tree = new TestDataTree;
    QVERIFY(tree->layProgramTree());
    tree->copyFromData(QStringLiteral("map"));
    blank = QImage(tree->file("map/world.jpg")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(blank.size(), QSize(1440, 720));
    // The selection is shared by the whole process, so without this reset a band pressed in one
    // test would filter the squares of the next.
    sharedMapSelection() = MapSelection{};
}

// Windows go before the tree whose files they work with.
void TestLocatorMapWindow::cleanup()
{
    // A message box shown by a window is a top-level widget too, and goes with its window.
    QList<QPointer<QWidget>> windows;
    // Deleting a window may delete a message box that is also in this list. The QPointer then
    // turns null and the later delete does nothing, where a raw pointer would be deleted twice.
    for (QWidget *w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    delete tree;
}

TFLocatorMonde *TestLocatorMapWindow::open()
{
    auto *w = new TFLocatorMonde;
    w->show();
    return w;
}

// The squares whose inside has the fill colour.
QSet<QString> TestLocatorMapWindow::drawnSquares(const QImage &picture)
{
    QSet<QString> found;
    // Starting at 1 and stepping by the square size lands on the first pixel inside each outline:
    // 729,165 for JN18. One sample for each of the 180 × 180 squares is enough, provided the bare
    // map does not have the fill colour at such a point.
    for (int x = 1; x < 1440; x += LocatorGrid::SquareWidth)
        for (int y = 1; y < 720; y += LocatorGrid::SquareHeight)
            if (picture.pixelColor(x, y) == LocatorGrid::squareFill())
                found << LocatorGrid::locatorAt(x, y);
    return found;
}

void TestLocatorMapWindow::paintsTheLogsSquaresOnTheMap()
{
    {
        // The inner block ends the fixture's life before the window opens the same log.
        FixtureDb db(logDatabasePath());
        db.insert(qso("Q1ABC", "20260101", "1200", "20m", "FT8", {{"GRIDSQUARE", "JN18EU"}}));
        db.insert(qso("Q1ABC", "20260102", "1200", "20m", "FT8", {{"GRIDSQUARE", "JN18"}}));
        db.insert(qso("Q2ABC", "20260103", "1200", "40m", "JT65", {{"GRIDSQUARE", "aa00"}}));
        db.insert(qso("Q3ABC", "20260104", "1200", "40m", "JT65", {{"GRIDSQUARE", "RR99"}}));
        // The third character must be a digit, so this row is the one the skipped label counts.
        // The two JN18 rows make one square and aa00 is read as AA00, which leaves three.
        db.insert(qso("Q4ABC", "20260105", "1200", "40m", "JT65", {{"GRIDSQUARE", "JNA8"}}));
    }
    TFLocatorMonde *w = open();
    // A first window shows every band: BAll and BAllMode are the green ones.
    QVERIFY(isGreen(w, "BAll"));
    QVERIFY(isGreen(w, "BAllMode"));
    QVERIFY(!isGreen(w, "B20m"));
    QCOMPARE(text(w, "PTotalLoc"), QStringLiteral("3"));
    QCOMPARE(text(w, "PNomberLoc"), QStringLiteral("3"));
    QCOMPARE(text(w, "LSkipped"), QStringLiteral("Lignes ignorées (locator invalide) : 1"));
    QVERIFY(child<QLabel>(w, "LSkipped")->isVisible());

    // What the screen shows: the window's Image1 as painted.
    QWidget *image = child<QWidget>(w, "Image1");
    QCOMPARE(image->size(), QSize(1440, 720));
    // Grabbing the widget tests the painting on screen, not just the picture held in memory; the
    // conversion makes its pixels comparable with blank.
    const QImage shown = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(drawnSquares(shown), (QSet<QString>{"JN18", "AA00", "RR99"}));
    const QColor white = LocatorGrid::squareOutline();
    QCOMPARE(shown.pixelColor(728, 164), white);   // JN18's corner
    QCOMPARE(shown.pixelColor(736, 168), white);   // and the opposite one
    QCOMPARE(shown.pixelColor(732, 164), white);   // its top edge
    QCOMPARE(shown.pixelColor(0, 716), white);     // AA00 at 0,716
    QCOMPARE(shown.pixelColor(1432, 0), white);    // RR99 at 1432,0
    // Elsewhere the map is untouched.
    for (const QPoint p : {QPoint(727, 164), QPoint(737, 166), QPoint(732, 169), QPoint(100, 100), QPoint(1439, 719)})
        QCOMPARE(shown.pixelColor(p), blank.pixelColor(p));
    int changed = 0;
    for (int x = 0; x < 1440; ++x)
        for (int y = 0; y < 720; ++y)
            changed += shown.pixel(x, y) != blank.pixel(x, y);
    // An upper limit and not an exact count, because an outline pixel may fall on a map pixel that
    // already has its colour. The limit is 45 + 36 + 40 = 121: one whole square and two cut by the
    // border.
    QVERIFY2(changed <= 9 * 5 + 9 * 4 + 8 * 5, qPrintable(QString::number(changed)));
}

// Each of the four QSOs has its own pair of band and mode, so the set of squares drawn tells
// exactly which selection is in force.
void TestLocatorMapWindow::selectionIsSharedByEveryWindow()
{
    {
        FixtureDb db(logDatabasePath());
        db.insert(qso("Q1ABC", "20260101", "1200", "20m", "JT65", {{"GRIDSQUARE", "JO31"}}));
        db.insert(qso("Q1ABC", "20260101", "1200", "20m", "FT8", {{"GRIDSQUARE", "JN18"}}));
        db.insert(qso("Q1ABC", "20260101", "1200", "40m", "JT65", {{"GRIDSQUARE", "IO91"}}));
        db.insert(qso("Q1ABC", "20260101", "1200", "40m", "FT8", {{"GRIDSQUARE", "KP20"}}));
    }
    TFLocatorMonde *w = open();
    QCOMPARE(drawnSquares(w->picture()).size(), 4);

    click(w, "BJT65");
    QCOMPARE(drawnSquares(w->picture()), (QSet<QString>{"JO31", "IO91"}));
    QVERIFY(isGreen(w, "BJT65"));
    QVERIFY(!isGreen(w, "BAllMode"));
    // Band and mode are independent filters: pressing a band keeps JT65, which leaves JO31 alone.
    click(w, "B20m");
    QCOMPARE(drawnSquares(w->picture()), (QSet<QString>{"JO31"}));
    QCOMPARE(text(w, "PNomberLoc"), QStringLiteral("1"));
    // The total ignores the selection and stays at 4, while PNomberLoc follows it.
    QCOMPARE(text(w, "PTotalLoc"), QStringLiteral("4"));
    QVERIFY(isGreen(w, "B20m"));
    QVERIFY(!isGreen(w, "BAll"));
    QVERIFY(isGreen(w, "BJT65"));
    click(w, "BAllMode"); // "Tout modes" keeps 20m
    QCOMPARE(drawnSquares(w->picture()), (QSet<QString>{"JO31", "JN18"}));
    QCOMPARE(text(w, "PNomberLoc"), QStringLiteral("2"));
    QVERIFY(isGreen(w, "BAllMode"));
    QVERIFY(!child<QLabel>(w, "LSkipped")->isVisible());

    // A second window starts where the first one is; a choice in it carries to the next one.
    TFLocatorMonde *second = open();
    QVERIFY(isGreen(second, "B20m"));
    QVERIFY(!isGreen(second, "BAll"));
    QCOMPARE(drawnSquares(second->picture()), (QSet<QString>{"JO31", "JN18"}));
    // Together the two presses select 40m and FT8, which only KP20 matches.
    click(second, "BFT8");
    click(second, "B40m");
    // The choice has to survive the window it was made in, so that window is gone before the third
    // one opens.
    delete second;
    TFLocatorMonde *third = open();
    QCOMPARE(drawnSquares(third->picture()), (QSet<QString>{"KP20"}));
    QVERIFY(isGreen(third, "B40m"));
    QVERIFY(isGreen(third, "BFT8"));
    // The first window keeps what it drew until it is pressed again.
    QCOMPARE(drawnSquares(w->picture()), (QSet<QString>{"JO31", "JN18"}));
}

// FT4 QSOs (as an import of WSJT-X's log stores them) are drawn under FT4 alone; a mode the
// operator does not show has no button, and the buttons left take its place.
void TestLocatorMapWindow::ft4IsAModeOfItsOwn()
{
    {
        FixtureDb db(logDatabasePath());
        db.insert(qso("Q1ABC", "20260101", "1200", "20m", "FT4", {{"GRIDSQUARE", "JO31"}}));
        db.insert(qso("Q2ABC", "20260101", "1200", "40m", "FT4", {{"GRIDSQUARE", "IO91"}}));
        db.insert(qso("Q3ABC", "20260101", "1200", "20m", "FT8", {{"GRIDSQUARE", "JN18"}}));
        // An MFSK row must not slip in under FT4: KP20 is missing from both sets expected after
        // BFT4 is pressed.
        db.insert(qso("Q4ABC", "20260101", "1200", "20m", "MFSK", {{"GRIDSQUARE", "KP20"}}));
    }
    TFLocatorMonde *w = open();
    click(w, "BFT4");
    QCOMPARE(drawnSquares(w->picture()), (QSet<QString>{"JO31", "IO91"}));
    QCOMPARE(text(w, "PNomberLoc"), QStringLiteral("2"));
    QVERIFY(isGreen(w, "BFT4"));
    QVERIFY(!isGreen(w, "BFT8"));
    click(w, "B20m");
    QCOMPARE(drawnSquares(w->picture()), (QSet<QString>{"JO31"}));
    // 20m is still chosen here, so the switch from FT4 to FT8 replaces JO31 with JN18.
    click(w, "BFT8");
    QCOMPARE(drawnSquares(w->picture()), (QSet<QString>{"JN18"}));
    QVERIFY(!isGreen(w, "BFT4"));
    // Every mode shown by default, side by side.
    for (const char *name : {"BJT65", "BJT9", "BFT8", "BFT4"})
        QVERIFY2(child<QPushButton>(w, name)->isVisible(), name);
    delete w;

    // The list of modes is written while no window is open, and the next window must follow it.
    IniFile(AppPaths::configFile()).writeText("Affichage", "Modes", "FT8,FT4");
    w = open();
    QVERIFY(!child<QPushButton>(w, "BJT65")->isVisible());
    QVERIFY(!child<QPushButton>(w, "BJT9")->isVisible());
    QVERIFY(child<QPushButton>(w, "BFT4")->isVisible());
    const QRect ft8 = child<QPushButton>(w, "BFT8")->geometry(), ft4 = child<QPushButton>(w, "BFT4")->geometry();
    // QRect::right() is the last column inside the rectangle, so a button that touches its
    // neighbour starts at right() + 1. The row runs B70cm, BFT8, BFT4, BAllMode without gaps where
    // the hidden buttons were.
    QCOMPARE(ft4.left(), ft8.right() + 1);
    QCOMPARE(child<QPushButton>(w, "BAllMode")->geometry().left(), ft4.right() + 1);
    QCOMPARE(ft8.left(), child<QPushButton>(w, "B70cm")->geometry().right() + 1);
}

void TestLocatorMapWindow::pointerNamesTheSquare_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("locator");
    QTest::newRow("top-left") << QPoint(0, 0) << "AR09";
    QTest::newRow("bottom-right") << QPoint(1439, 719) << "RA90";
    QTest::newRow("JN18") << QPoint(730, 166) << "JN18";
    // F is 5 and the digit 3, so column 53 starts at x = 424; N is 13 and the digit 1, so row 131
    // starts at y = 720 − 132 × 4 = 192. The point 426,194 lies inside.
    QTest::newRow("FN31") << QPoint(426, 194) << "FN31";
}

void TestLocatorMapWindow::pointerNamesTheSquare()
{
    QFETCH(QPoint, pos);
    QFETCH(QString, locator);
    TFLocatorMonde *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QWidget *image = child<QWidget>(w, "Image1");
    // The event goes straight to the image widget, with no button held, so the result does not
    // depend on where the real cursor is.
    QMouseEvent move(QEvent::MouseMove, pos, image->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &move);
    QCOMPARE(text(w, "PLocator"), locator);
    // Off the map the panel is emptied.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(image, &leave);
    QCOMPARE(text(w, "PLocator"), QString());
}

void TestLocatorMapWindow::emptyLogAndLanguage()
{
    IniFile config = openConfig();
    // Has to be stored before the window opens, as its title and button texts are checked right
    // after.
    config.writeText(QStringLiteral("Generale"), QStringLiteral("Lang"), QStringLiteral("EN"));
    TFLocatorMonde *w = open();
    QCOMPARE(w->windowTitle(), QStringLiteral("Grid square map"));
    QCOMPARE(child<QPushButton>(w, "BAll")->text(), QStringLiteral("All bands"));
    QCOMPARE(child<QPushButton>(w, "BAllMode")->text(), QStringLiteral("All modes"));
    QCOMPARE(child<QPushButton>(w, "BQuitter")->text(), QStringLiteral("Close"));
    QCOMPARE(child<QPushButton>(w, "B70cm")->text(), QStringLiteral("70cm"));
    QCOMPARE(text(w, "PTotalLoc"), QStringLiteral("0"));
    // With nothing drawn this label stays empty, whereas the total shows 0.
    QCOMPARE(text(w, "PNomberLoc"), QString());
    QVERIFY(w->picture() == blank);
    QVERIFY(!child<QLabel>(w, "LSkipped")->isVisible());
}

void TestLocatorMapWindow::closingStoresGeometryAndReleases()
{
    // Closing through BQuitter destroys the window. The QPointer turns null when that happens, and
    // the wait below keeps the event loop running until then, for up to 30 seconds.
    QPointer<TFLocatorMonde> w = open();
    w->setGeometry(120, 140, 900, 600);
    // pos() includes the window frame and size() does not; the stored left and top are compared
    // with the former, width and height with the latter.
    const QRect stored(w->pos(), w->size());
    click(w, "BQuitter");
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 30000);
    // Opened only after the window is gone, so that it reads what closing wrote. The default of −1
    // makes a missing width or height fail.
    const IniFile config = openConfig();
    QCOMPARE(config.readInt(QStringLiteral("MapLoc"), QStringLiteral("AFenLocL"), -1), stored.left());
    QCOMPARE(config.readInt(QStringLiteral("MapLoc"), QStringLiteral("AFenLocT"), -1), stored.top());
    QCOMPARE(config.readInt(QStringLiteral("MapLoc"), QStringLiteral("AFenLocW"), -1), 900);
    QCOMPARE(config.readInt(QStringLiteral("MapLoc"), QStringLiteral("AFenLocH"), -1), 600);
    TFLocatorMonde *again = open();
    QCOMPARE(again->size(), QSize(900, 600));
}

// Provokes two failures at once: a log without the adif table and a missing map picture. Each must
// give its own message box, and neither may keep the window from opening.
void TestLocatorMapWindow::failuresAreShownAndTheMapStaysUsable()
{
    QFile::remove(logDatabasePath());
    FixtureDb(logDatabasePath()).exec(QStringLiteral("CREATE TABLE other (x TEXT)"));
    QFile::remove(tree->file("map/world.jpg"));
    TFLocatorMonde *w = open();
    QStringList shown;
    // The boxes must already exist when open() returns, so they cannot be ones that wait there for
    // an answer. Their texts are joined before the search because their order does not matter.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(top))
            shown << box->text();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown.join('\n').contains(QLatin1String("no such table: adif")), qPrintable(shown.join('\n')));
    QVERIFY2(shown.join('\n').contains(QLatin1String("map/world.jpg")), qPrintable(shown.join('\n')));
    // A plain map with its field grid takes the picture's place; the pointer still names squares.
    QCOMPARE(w->picture().size(), QSize(1440, 720));
    QWidget *image = child<QWidget>(w, "Image1");
    QMouseEvent move(QEvent::MouseMove, QPoint(730, 166), image->mapToGlobal(QPoint(730, 166)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &move);
    QCOMPARE(text(w, "PLocator"), QStringLiteral("JN18"));
}

// Widgets need a full QApplication, which this macro creates before the test object.
QTEST_MAIN(TestLocatorMapWindow)
#include "TestLocatorMapWindow.moc"
