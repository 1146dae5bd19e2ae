// Windows fit their texts in every language and open whole on a first start.
#include "app/TFKelvoran.h"
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "log/LogSchema.h"
#include "log/QsoSession.h"
#include "log/TFqso.h"
#include "log/TLog.h"
#include "macro/TFMacro.h"
#include "map/TFLocatorMonde.h"
#include "prefs/TFPreference.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

class TestWindowsFit : public QObject {
    Q_OBJECT
private slots:
    void firstOpeningShowsTheWholeWindow_data();
    void firstOpeningShowsTheWholeWindow();
    void storedGeometryIsKept();
    void mainWindowFirstStart();
    void qsoToolBarShowsEveryButton_data();
    void qsoToolBarShowsEveryButton();
    void captionsAreNotCut_data() { qsoToolBarShowsEveryButton_data(); }
    void captionsAreNotCut();
};

// The test runs on two screens (two-screens.json): 1600 x 1000 and, right of it, 1280 x 800.
void TestWindowsFit::firstOpeningShowsTheWholeWindow_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("screenIndex");
    for (const char *code : {"FR", "EN", "DE", "FI"})
        for (int screen : {0, 1})
            QTest::addRow("%s on %s", code, screen ? "1280x800" : "1600x1000") << QString::fromLatin1(code) << screen;
}

void TestWindowsFit::firstOpeningShowsTheWholeWindow()
{
    QFETCH(QString, code);
    QFETCH(int, screenIndex);
    QCOMPARE(QGuiApplication::screens().size(), 2);
    const QRect available = QGuiApplication::screens().at(screenIndex)->availableGeometry();
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    // Only the main window has been placed before, at the top left of the screen.
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   QStringLiteral("[Generale]\nLang=%1\n[Application]\nAFenAlertT=%2\nAFenAlertL=%3\nAFenAlertW=1024\n"
                                  "AFenAlertH=200\n")
                       .arg(code).arg(available.top()).arg(available.left()).toUtf8());
    ensureLogDatabase(tree.file(QStringLiteral("sqlite/log.sqlite")));
    TFKelvoran main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    TLog log;
    TFPreference preferences;
    TFLocatorMonde map;
    const QList<QWidget *> windows{&log, &preferences, &map};
    for (QWidget *w : windows) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY2(available.contains(w->frameGeometry()), qPrintable(w->objectName()));
    }
    auto wholeIn = [](QWidget *content) {
        const auto *area = qobject_cast<QScrollArea *>(content->parentWidget()->parentWidget());
        return area && area->viewport()->width() >= content->sizeHint().width()
            && area->viewport()->height() >= content->sizeHint().height();
    };
    // Every tab of the preferences readable without scrolling; the log's button row whole.
    QVERIFY(wholeIn(control<QTabWidget>(&preferences, "PageControl1")));
    QVERIFY(wholeIn(control<QPushButton>(&log, "BQuitterLog")->parentWidget()));
    // The map at its design size, or as large as the screen allows.
    const QMargins frame(map.geometry().left() - map.frameGeometry().left(),
                         map.geometry().top() - map.frameGeometry().top(),
                         map.frameGeometry().right() - map.geometry().right(),
                         map.frameGeometry().bottom() - map.geometry().bottom());
    QCOMPARE(map.size(), QSize(1278, 770).boundedTo(available.marginsRemoved(frame).size()));
    // Beside the main window, or over it where there is no room beside.
    for (QWidget *w : windows)
        QVERIFY2(!w->frameGeometry().intersects(main.frameGeometry()) || w->pos().y() > main.pos().y(),
                 qPrintable(w->objectName()));
}

// A window closed before opens where it was, as it was.
void TestWindowsFit::storedGeometryIsKept()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   "[Preferences]\nAFenPrefT=120\nAFenPrefL=1700\nAFenPrefW=300\nAFenPrefH=300\n");
    TFPreference preferences;
    preferences.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    QCOMPARE(preferences.pos(), QPoint(1700, 120));
    QCOMPARE(preferences.size(), QSize(300, 300));
}

void TestWindowsFit::qsoToolBarShowsEveryButton_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : {"FR", "EN", "DE", "FI"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

void TestWindowsFit::qsoToolBarShowsEveryButton()
{
    QFETCH(QString, code);
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=" + code.toLatin1() + "\n");
    QsoSession session;
    TFqso qso(session);
    qso.show();
    QVERIFY(QTest::qWaitForWindowExposed(&qso));
    QVERIFY(qso.width() >= 260);
    auto *bar = control<QToolBar>(&qso, "ToolBar1");
    for (const char *name : {"BRAZ", "BHeureMan", "BLogEnter", "BQuitter"}) {
        auto *b = control<QToolButton>(&qso, name);
        QVERIFY2(b->isVisible() && bar->rect().contains(b->geometry()), name);
    }
}

// Buttons of a design width and the log's columns take the width of their captions.
void TestWindowsFit::captionsAreNotCut()
{
    QFETCH(QString, code);
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=" + code.toLatin1() + "\n");
    QsoSession session;
    TFMacro macros(session, {});
    TFLocatorMonde map;
    TLog log;
    for (QWidget *w : {static_cast<QWidget *>(&macros), static_cast<QWidget *>(&map), static_cast<QWidget *>(&log)}) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            const QString text = QString(b->text()).remove(QLatin1Char('&'));
            QVERIFY2(b->fontMetrics().horizontalAdvance(text) + 4 <= b->width(), qPrintable(code + QLatin1Char(' ') + text));
        }
    }
    auto *grid = log.findChild<QTableView *>();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c),
                     qPrintable(code + QLatin1Char(' ') + grid->model()->headerData(c, Qt::Horizontal).toString()));
}

// The main window never placed before: at its design width, centred at the top of the screen.
void TestWindowsFit::mainWindowFirstStart()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "");
    TFKelvoran w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->availableGeometry();
    QCOMPARE(w.width(), 1278);
    QVERIFY(screen.contains(w.frameGeometry()));
    QVERIFY(w.frameGeometry().top() - screen.top() <= 24); // at most the title bar it allowed for
    QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 16); // the frame is guessed before it shows
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KELVORAN_SOURCE_DIR "/tests/app/two-screens.json");
    QApplication app(argc, argv);
    TestWindowsFit test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestWindowsFit.moc"
