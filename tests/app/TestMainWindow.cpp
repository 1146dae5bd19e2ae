/*
 * Starts the main window alone, or the whole program through KelvoranApp, on a throw-away data
 * tree and checks what the operator would see: captions, LEDs, messages, tiles and which windows
 * are open. The usual order is to write the configuration, language or log files first, then
 * construct the window or program, which reads them at start, and then trigger menu items or feed
 * decodes. Widgets are found by object name, so renaming one breaks the tests that use it. What
 * the program stores is checked by reading init/Kelvoran.ini again.
 */
#include "app/KelvoranApp.h"
#include "alert/AlertBoard.h"
#include "alert/TilePlan.h"
#include "log/LogHealth.h"
#include "settings/KelvoranError.h"
#include "wsjtx/WsjtxMessages.h"
#include "online/TFCluster.h"
#include "app/StatusLed.h"
#include "app/TFAPropos.h"
#include "app/TFKelvoran.h"
#include "app/TFRaccClav.h"
#include <QMenuBar>
#include "log/TContact.h"
#include "log/TFqso.h"
#include "log/TLog.h"
#include "online/TFHamQthInfo.h"
#include "online/TFRefData.h"
#include "stats/StatsWindows.h"
#include "macro/TFMacro.h"
#include "prefs/TFPreference.h"
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/Clock.h"
#include "settings/ColorTexts.h"
#include "settings/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolTip>
#include <QtTest>
#include <functional>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithEmptyConfiguration();
    void captionsFollowTheLanguage_data();
    void captionsFollowTheLanguage();
    void readsStationColoursAndFlags();
    void menuItemsWithoutWindowAreDisabled();
    void everyMenuItemReachesAHandler();
    void closingStoresGeometry();
    void hintsGoToTheStatusBar();
    void ledsAndTimer();
    void longProblemKeepsTheBarWhole();
    void startupCreatesTheLog();
    void quitEndsTheProgram();
    void windowsOpenAtQuitOpenAgain();
    void firstStartAsksForTheStation();
    void secondStartBringsTheWindowForward();
    void unreadableLogStillDrawsTiles();
    void savedPreferencesApplyAtOnce();
    void tileBandRowFollowsShownBands();
    void listedShortcutsAreWired();
    void menusHaveMnemonics_data();
    void menusHaveMnemonics();
};

// The tree holds an empty configuration and no language files, so title, callsign and captions all
// show what the program falls back on.
void TestMainWindow::firstStartWithEmptyConfiguration()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "");
    TFKelvoran w; // where it opens: TestWindowsFit
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Kelvoran ver "))); // no ProgName: the program's own name
    QCOMPARE(w.ownCallsign(), QString());
    // The & that marks a menu letter is taken out before captions are compared, since the marking
    // isn't part of the expected text.
    QCOMPARE(control<QAction>(&w, "MenuLog")->text().remove(QLatin1Char('&')), QStringLiteral("Log")); // no language file: built-in captions
}

void TestMainWindow::captionsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : {"FR", "EN", "DE", "FI"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

// The expected texts are read from the same language file the window uses, so a reworded
// translation needs no change here; what is tested is that the captions reach their controls.
void TestMainWindow::captionsFollowTheLanguage()
{
    QFETCH(QString, code);
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=" + code.toLatin1() + "\n");
    const IniFile lang(tree.file(QStringLiteral("lang/") + code + QStringLiteral("/lang.kvl")));
    TFKelvoran w;
    QCOMPARE(control<QAction>(&w, "MenuLog")->text().remove(QLatin1Char('&')), lang.readText(QStringLiteral("Main"), QStringLiteral("MenuLog"), {}));
    QCOMPARE(control<QAction>(&w, "MenuQso")->statusTip(), lang.readText(QStringLiteral("Main"), QStringLiteral("MenuQSOH"), {}));
    QCOMPARE(control<QMenu>(&w, "MenuTrafic")->menuAction()->text().remove(QLatin1Char('&')), lang.readText(QStringLiteral("Main"), QStringLiteral("MenuTrafic"), {}));
    QCOMPARE(control<QCheckBox>(&w, "CBOnlyCQ")->text(), lang.readText(QStringLiteral("Main"), QStringLiteral("CBOnlyCQ"), {}));
    QVERIFY(!control<QAction>(&w, "MenuHamspots")->text().isEmpty());
    // The about box speaks the interface's language only: the English notes on the reference
    // data's sources are named, not shown, in the other languages.
    const QString about = TFAPropos::aboutText();
    QVERIFY(about.contains(lang.readText(QStringLiteral("About"), QStringLiteral("LCopyright"), {})));
    // Compared with a condition instead of verified: the English notice must be there for EN and
    // must be absent for FR, DE and FI; the next check is the same the other way round.
    QCOMPARE(about.contains(QLatin1String("Copyright (C) the Kelvoran developers.")), code == QLatin1String("EN"));
    QCOMPARE(about.contains(lang.readText(QStringLiteral("About"), QStringLiteral("LSourcesFile"), {})), code != QLatin1String("EN"));
    // Its dates are written as the language writes them ("Fichier des pays : inconnue").
    auto refData = [&lang](const char *key) { return lang.readText(QStringLiteral("RefData"), QLatin1String(key), {}); };
    // LLigneDate is a pattern with two places, filled by the name of the country file and the word
    // for unknown; this tree holds only the configuration and the language files, so there is no
    // date to show.
    QVERIFY2(about.contains(refData("LLigneDate").arg(refData("LPays"), refData("LInconnue"))), qPrintable(about));
    // Every menu and menu item has its hint, the FT8 list's too.
    for (QAction *a : w.menuBar()->findChildren<QAction *>())
        if (!a->isSeparator() && !a->text().isEmpty() && !a->objectName().isEmpty())
            QVERIFY2(!a->statusTip().isEmpty(), qPrintable(code + QLatin1Char(' ') + a->objectName()));
}

void TestMainWindow::readsStationColoursAndFlags()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"),
                   "[Generale]\nProgName=Kelvoran\n[apparence]\nECoulCQ=clLime\n[Station]\nSIndicatif=F4ABC\n"
                   "[Application]\nLogOn=1\nMacroOn=true\n");
    ColorTexts::instance().setText(ColorKey::ECoulB4, QStringLiteral("clGray")); // held, missing from the file
    TFKelvoran w;
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Kelvoran ver ")));
    QCOMPARE(w.ownCallsign(), QStringLiteral("F4ABC"));
    QCOMPARE(ColorTexts::instance().text(ColorKey::ECoulCQ), QStringLiteral("clLime"));
    QCOMPARE(ColorTexts::instance().text(ColorKey::ECoulB4), QStringLiteral("clGray"));
    QVERIFY(w.startupFlag(TFKelvoran::LogOn));
    QVERIFY(!w.startupFlag(TFKelvoran::MacroOn)); // "true" reads as false

    // Start-up windows are shown with the main window, by their flags.
    QWidget logWindow, macroWindow;
    // The windows are registered before show(), because that is when the flags decide which of
    // them open.
    w.setStartupWindow(TFKelvoran::LogOn, &logWindow);
    w.setStartupWindow(TFKelvoran::MacroOn, &macroWindow);
    w.show();
    QVERIFY(logWindow.isVisible());
    QVERIFY(!macroWindow.isVisible());
}

void TestMainWindow::menuItemsWithoutWindowAreDisabled()
{
    TestDataTree tree;
    KelvoranApp app;
    app.createWindows();
    TFKelvoran *w = app.windows().FKelvoran;
    QVERIFY(control<QAction>(w, "MenuPreference")->isEnabled());
    QVERIFY(control<QAction>(w, "MenuRacc")->isEnabled());
    QVERIFY(control<QAction>(w, "MenuIQuitter")->isEnabled());
    QVERIFY(control<QAction>(w, "MenuStatsWAS")->isEnabled() && control<QAction>(w, "MenuImpression")->isEnabled());
    QVERIFY(control<QAction>(w, "MenuHamQTHInfo")->isEnabled());
    // "Update reference data" shows the window; nothing is downloaded until its button is pressed.
    control<QAction>(w, "MenuMajRef")->trigger();
    QVERIFY(app.windows().FRefData->isVisible());
    QVERIFY(!app.windows().FRefData->running());
    QVERIFY(control<QAction>(w, "MenuHamspots")->isEnabled() && control<QAction>(w, "MenuHamQTHCluster")->isEnabled()
            && control<QAction>(w, "MenuItemAide")->isEnabled());
    QCOMPARE(control<QAction>(w, "MenuMacro")->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    QCOMPARE(control<QAction>(w, "MenuLocCarte")->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));

    // A "creates a new window" item opens a new one at each choice.
    control<QAction>(w, "MenuPreference")->trigger();
    // A QPointer turns null when its window is deleted, so first being set after the second choice
    // proves that the earlier window still exists beside the new one.
    QPointer<QWidget> first = app.windows().FPreference.data();
    control<QAction>(w, "MenuPreference")->trigger();
    QVERIFY(first && app.windows().FPreference && first != app.windows().FPreference.data());
    QVERIFY(first->isVisible());
    control<QAction>(w, "MenuHamQTHCluster")->trigger();
    QPointer<QWidget> cluster = app.windows().FCluster.data();
    control<QAction>(w, "MenuHamQTHCluster")->trigger();
    QVERIFY(cluster && app.windows().FCluster && cluster != app.windows().FCluster.data());
    delete first;
    delete app.windows().FPreference;

    // So does the locator map.
    QVERIFY(control<QAction>(w, "MenuLocCarte")->isEnabled());
    control<QAction>(w, "MenuLocCarte")->trigger();
    control<QAction>(w, "MenuLocCarte")->trigger();
    // The maps are looked up among the program's top-level widgets by name and visibility, and two
    // choices must leave two of them. They are deleted at the end so that none is left open for
    // the next test.
    QList<QWidget *> maps;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("FLocatorMonde") && top->isVisible())
            maps << top;
    QCOMPARE(maps.size(), 2);
    qDeleteAll(maps);
}

// The items are wired by their object names: a name spelled differently on either side leaves an
// item without a handler, which the main window keeps disabled.
void TestMainWindow::everyMenuItemReachesAHandler()
{
    TestDataTree tree;
    KelvoranApp app;
    app.createWindows();
    TFKelvoran *w = app.windows().FKelvoran;
    QStringList items, unwired;
    std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
        for (QAction *action : actions) {
            if (action->isSeparator())
                continue;
            // An action that opens a submenu needs no handler of its own, so its entries are
            // checked in its place.
            if (action->menu()) {
                walk(action->menu()->actions());
                continue;
            }
            items << action->objectName();
            // An item without a name can't be wired and is listed by its caption; a disabled one
            // is listed by its name. The whole list is shown on failure, so one run names all the
            // items to look at.
            if (action->objectName().isEmpty() || !action->isEnabled())
                unwired << (action->objectName().isEmpty() ? action->text() : action->objectName());
        }
    };
    walk(w->menuBar()->actions());
    QVERIFY2(unwired.isEmpty(), qPrintable(unwired.join(QStringLiteral(", "))));
    QVERIFY(items.contains(QStringLiteral("MenuStatsWAZ"))); // the submenus' items are walked too
}

void TestMainWindow::closingStoresGeometry()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Application]\nAFenAlertT=50\nAFenAlertL=60\nAFenAlertW=1200\nAFenAlertH=180\n");
    {
        TFKelvoran w;
        // T and L are top and left, so 50 and 60 give the position (60, 50). It is compared before
        // show(), when no window manager has moved the window yet.
        QCOMPARE(QRect(w.pos(), w.size()), QRect(60, 50, 1200, 180));
        w.show();
        w.close();
    }
    // Read after the window is gone, so the file holds all that closing wrote. Only the size is
    // compared here, not the position.
    const IniFile config(tree.file(QStringLiteral("init/Kelvoran.ini")));
    QCOMPARE(config.readInt(QStringLiteral("Application"), QStringLiteral("AFenAlertW"), 0), 1200);
    QCOMPARE(config.readInt(QStringLiteral("Application"), QStringLiteral("AFenAlertH"), 0), 180);
}

void TestMainWindow::hintsGoToTheStatusBar()
{
    TestDataTree tree;
    KelvoranApp app;
    app.createWindows();
    TFKelvoran *w = app.windows().FKelvoran;
    // This widget isn't a child of the main window, so its tip doesn't reach the status bar by
    // Qt's usual way up through the parents; the program has to pick it up for its other windows
    // as well.
    QWidget other;
    other.setStatusTip(QStringLiteral("a hint from another window"));
    QStatusTipEvent tip(QStringLiteral("a hint from another window"));
    QCoreApplication::sendEvent(&other, &tip);
    QCOMPARE(control<QStatusBar>(w, "StatusBar1")->currentMessage(), QStringLiteral("a hint from another window"));
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(&other, &none);
    QCOMPARE(control<QStatusBar>(w, "StatusBar1")->currentMessage(), QString());
}

void TestMainWindow::ledsAndTimer()
{
    TestDataTree tree;
    // The clock stands still until the test moves it. It is installed before the window is built,
    // and its 43 seconds are what Label1 must show after the first tick.
    ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 43), Qt::UTC));
    Clock::install(&clock);
    TFKelvoran w;
    QCOMPARE(control<StatusLed>(&w, "SLedEcoute")->color(), QColor(Qt::red));
    QCOMPARE(control<StatusLed>(&w, "SLedTransmit")->color(), QColor(Qt::gray)); // WSJT-X not heard yet
    // The end of a transmission alone doesn't count as hearing WSJT-X: the LED stays grey until
    // setListening.
    w.setTransmitting(false);
    QCOMPARE(control<StatusLed>(&w, "SLedTransmit")->color(), QColor(Qt::gray));
    w.setListening();
    w.setTransmitting(true);
    QCOMPARE(control<StatusLed>(&w, "SLedEcoute")->color(), QColor(Qt::green));
    QCOMPARE(control<StatusLed>(&w, "SLedTransmit")->color(), QColor(Qt::red));
    int ticks = 0;
    w.setTickHandler([&] { ++ticks; });
    w.Timer1Timer();
    QCOMPARE(control<QLabel>(&w, "Label1")->text(), QStringLiteral("43"));
    QCOMPARE(ticks, 1);
    // WSJT-X falls silent: the listening LED turns red 30 s after its last datagram, and green
    // again with the next one.
    struct Step {
        int afterMs;
        bool datagram;
        Qt::GlobalColor led;
        Qt::GlobalColor transmitLed; // red while WSJT-X transmits, grey once it is no longer heard
    };
    w.setTransmitting(false);
    // 15000 + 14999 ms makes 29999, one short of the limit, so the LED is still green; 1 ms more
    // turns it red. The later datagrams restart the count: 29000 ms after the last one it is
    // green, and 1000 ms more reach 30000 and red.
    const Step steps[] = {{15000, false, Qt::green, Qt::green}, {14999, false, Qt::green, Qt::green},
                          {1, false, Qt::red, Qt::gray},        {60000, false, Qt::red, Qt::gray},
                          {0, true, Qt::green, Qt::green},      {29000, true, Qt::green, Qt::green},
                          {29000, false, Qt::green, Qt::green}, {1000, false, Qt::red, Qt::gray}};
    for (const Step &step : steps) {
        // Moving the clock changes nothing by itself; Timer1Timer must run to notice the silence.
        // A datagram is reported first, so that the tick measures from it.
        clock.now = clock.now.addMSecs(step.afterMs);
        if (step.datagram)
            w.setListening();
        w.Timer1Timer();
        QCOMPARE(control<StatusLed>(&w, "SLedEcoute")->color(), QColor(step.led));
        QCOMPARE(control<StatusLed>(&w, "SLedTransmit")->color(), QColor(step.transmitLed));
    }
    clock.now = QDateTime(QDate(2026, 12, 15), QTime(10, 1, 5), Qt::UTC); // the second always in two digits
    w.Timer1Timer();
    QCOMPARE(control<QLabel>(&w, "Label1")->text(), QStringLiteral("05"));
    // The installed clock is a local of this test, so it has to be taken out before the function
    // ends.
    Clock::install(nullptr);
}

// A long red message is shortened to the room it has: the CQ-only box and both LEDs stay whole
// in the bar, and the whole message is in the label's tooltip.
void TestMainWindow::longProblemKeepsTheBarWhole()
{
    TestDataTree tree;
    TFKelvoran w;
    w.resize(1024, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString problem = QStringLiteral("Le port 2237 est déjà pris par un autre programme (wsjtx 4242) — ").repeated(4);
    w.showProblem(problem);
    auto *bar = control<QToolBar>(&w, "ToolBar1");
    auto *label = control<QLabel>(&w, "LProblem");
    QTRY_VERIFY(label->isVisible());
    for (const char *name : {"CBOnlyCQ", "SLedEcoute", "SLedTransmit"}) {
        auto *c = control<QWidget>(&w, name);
        // The control's rectangle in the bar's own coordinates, whatever its parent is; contains()
        // then fails if even a part of it is pushed out of the bar.
        const QRect inBar(c->mapTo(bar, QPoint(0, 0)), c->size());
        QVERIFY2(c->isVisible() && bar->rect().contains(inBar), name);
    }
    QCOMPARE(label->toolTip(), problem);
    QCOMPARE(label->statusTip(), problem);
}

void TestMainWindow::startupCreatesTheLog()
{
    TestDataTree tree;
    QDir().mkpath(tree.file(QStringLiteral("sqlite")));
    {
        KelvoranApp app;
        app.createWindows();
    }
    QVERIFY(QFile::exists(tree.file(QStringLiteral("sqlite/log.sqlite"))));
}

void TestMainWindow::quitEndsTheProgram()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    {
        KelvoranApp app;
        app.createWindows();
        app.showMainWindow();
        TFKelvoran *w = app.windows().FKelvoran;
        for (const char *item : {"MenuContact", "MenuMacro", "MenuUDP", "MenuRacc", "MenuStatsGen"})
            control<QAction>(w, item)->trigger();
        control<QAction>(w, "MenuLocCarte")->trigger(); // a window made at the choice
        // Quit is queued with a zero timer so that it runs inside exec(). Triggered before the
        // loop starts, a quit would have no loop to end and exec() would then go on running.
        QTimer::singleShot(0, w, [w] { control<QAction>(w, "MenuIQuitter")->trigger(); });
        QTimer watchdog; // a Quit that leaves the program running fails here instead of hanging
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        // After five minutes the loop ends with 99; a proper Quit ends it with 0, so the two can
        // be told apart.
        watchdog.start(300000);
        QCOMPARE(QApplication::exec(), 0);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
    }
    // Every window stored where it was, as its own close button does.
    const IniFile config(tree.file(QStringLiteral("init/Kelvoran.ini")));
    QVERIFY(config.hasKey(QStringLiteral("Application"), QStringLiteral("AFenAlertW")));
    QVERIFY(config.hasKey(QStringLiteral("Contact"), QStringLiteral("AFenContactW")));
}

// The windows open at Quit open again at the next start; a window the operator closed does not.
void TestMainWindow::windowsOpenAtQuitOpenAgain()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Application]\nContactOn=1\nMacroOn=1\n");
    // Names the visible windows in the fixed order of this table, so the result can be compared as
    // one text whatever order they were opened in.
    auto openWindows = [](KelvoranApp &app) {
        const AppWindows &w = app.windows();
        QStringList open;
        const std::pair<const char *, QWidget *> windows[] = {
            {"contact", w.FContact}, {"qso", w.Fqso}, {"log", w.FLog}, {"info", w.FHamQthInfo},
            {"recap", w.FStatGenerales}, {"macro", w.FMacro}};
        for (const auto &[name, window] : windows)
            if (window->isVisible())
                open << QLatin1String(name);
        return open.join(QLatin1Char(' '));
    };
    {
        KelvoranApp app;
        app.createWindows();
        app.showMainWindow();
        QCOMPARE(openWindows(app), QStringLiteral("contact macro"));
        TFKelvoran *w = app.windows().FKelvoran;
        control<QAction>(w, "MenuLog")->trigger();
        control<QAction>(w, "MenuStatsGen")->trigger();
        app.windows().FMacro->close();
        app.windows().FContact->showMinimized(); // minimized is still open
        // Starting from contact and macro, log and recap were opened and macro was closed; contact
        // is still listed, since Qt calls a minimized window visible.
        QCOMPARE(openWindows(app), QStringLiteral("contact log recap"));
        w->close(); // Quit
        QCOMPARE(openWindows(app), QString());
    }
    // A second program on the same tree, which knows the windows only from what the first one
    // stored at Quit. MacroOn=1 was in the file at the first start, so it has to have been
    // overwritten.
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    QCOMPARE(openWindows(app), QStringLiteral("contact log recap"));
}

// Without a callsign the program asks for it and the locator at once, and says where WSJT-X
// is to send; with one it asks nothing.
void TestMainWindow::firstStartAsksForTheStation()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    // No station is set, which brings up the question. Port 2240 differs from 2237, the usual one
    // of WSJT-X, so the label has to take it from this configuration.
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=EN\n[Network]\nPort=2240\n");
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    QWidget *ask = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("FFirstStart") && top->isVisible())
            ask = top;
    QVERIFY(ask);
    QVERIFY(control<QLabel>(ask, "LWsjtx")->text().contains(QStringLiteral("127.0.0.1")));
    QVERIFY(control<QLabel>(ask, "LWsjtx")->text().contains(QStringLiteral("2240")));
    auto *call = control<QLineEdit>(ask, "ECall");
    auto *locator = control<QLineEdit>(ask, "ELocator");
    auto *save = control<QPushButton>(ask, "BSave");
    // Reads the file anew at each call, so it shows what was really saved. With both values
    // missing it gives a single space, which is what the refused inputs expect.
    auto stored = [&tree] {
        const IniFile now(tree.file(QStringLiteral("init/Kelvoran.ini")));
        return now.readText(QStringLiteral("Station"), QStringLiteral("SIndicatif"), QString()) + QLatin1Char(' ')
            + now.readText(QStringLiteral("Station"), QStringLiteral("SLocator"), QString());
    };
    // What the preferences refuse is refused here too, said under the field, and nothing is written.
    const struct {
        // The inputs and the label that must appear: a missing call, a call with a space, a
        // locator whose letters Z lie past R, the last one for a Maidenhead field, and a locator
        // of only three characters.
        const char *call, *locator, *problem;
    } refused[] = {{"", "JN18eu", "LCallProblem"}, {"F4 ABC", "JN18eu", "LCallProblem"}, {"F4ABC", "ZZ99", "LLocatorProblem"},
                   {"F4ABC", "JN1", "LLocatorProblem"}};
    for (const auto &r : refused) {
        call->setText(QLatin1String(r.call));
        locator->setText(QLatin1String(r.locator));
        save->click();
        QVERIFY2(control<QLabel>(ask, r.problem)->isVisible(), r.call);
        QCOMPARE(stored(), QStringLiteral(" "));
    }
    // Turns null when the window is deleted, which may happen only once the event loop runs, hence
    // the QTRY_VERIFY further down.
    QPointer<QWidget> window(ask);
    call->setText(QStringLiteral("f4abc"));
    locator->setText(QStringLiteral("jn18EU"));
    save->click();
    // The values are put into their usual form before they are stored: the call in capitals, the
    // locator as JN18eu.
    QCOMPARE(stored(), QStringLiteral("F4ABC JN18eu"));
    QCOMPARE(app.windows().FKelvoran->ownCallsign(), QStringLiteral("F4ABC"));
    QCOMPARE(app.alertBoard()->stationCall(), QStringLiteral("F4ABC"));
    QTRY_VERIFY(!window);

    // Built while the first program still exists, on the same configuration, which now holds the
    // station. All top-level widgets are searched, the first program's too, so this also relies on
    // its window being gone.
    KelvoranApp next; // the next start asks nothing
    next.createWindows();
    next.showMainWindow();
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY(!(top->objectName() == QLatin1String("FFirstStart") && top->isVisible()));
}

void TestMainWindow::secondStartBringsTheWindowForward()
{
    TestDataTree tree;
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    TFKelvoran *w = app.windows().FKelvoran;
    w->showMinimized();
    app.bringToFront();
    QVERIFY(!(w->windowState() & Qt::WindowMinimized));
    QVERIFY(w->isVisible());
    QVERIFY(!control<QStatusBar>(w, "StatusBar1")->currentMessage().isEmpty());
    // Found as a child of the main window under a fixed name; the third start below counts these
    // children, so a new box for each start would be noticed.
    auto *box = w->findChild<QMessageBox *>(QStringLiteral("SecondStartMessage"));
    QVERIFY(box && box->isVisible() && !box->isModal());
    app.bringToFront(); // a third start: still one message
    QCOMPARE(w->findChildren<QMessageBox *>(QStringLiteral("SecondStartMessage")).size(), 1);
}

void TestMainWindow::unreadableLogStillDrawsTiles()
{
    TestDataTree tree;
    // The last two values are the LoTW and eQSL marks. The Y for LoTW is why the Lotw cell must be
    // lit below although the log can't be read.
    QVERIFY(tree.layProgramTree({QStringLiteral("'K1ABC','MA','Y','N'")}));
    tree.writeFile(QStringLiteral("sqlite/log.sqlite"), QByteArray(8192, 'x')); // not a database
    const QString logPath = tree.file(QStringLiteral("sqlite/log.sqlite"));
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    TFKelvoran *w = app.windows().FKelvoran;

    // The operator sees what is wrong and what to do: a lasting status line and one message,
    // never a modal box.
    QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QMessageBox *>(QStringLiteral("LogCheckMessage")), 120000);
    auto *message = w->findChild<QMessageBox *>(QStringLiteral("LogCheckMessage"));
    QVERIFY(message->isVisible() && !message->isModal());
    QVERIFY(message->text().contains(logPath));
    QVERIFY2(message->text().contains(Captions(QStringLiteral("Program")).text(QStringLiteral("LogWhatToDo")).arg(logPath)),
             qPrintable(message->text()));
    auto *problem = control<QLabel>(w, "LProblem");
    QVERIFY(problem->isVisible());
    QVERIFY2(problem->statusTip().contains(QStringLiteral("not a database")), qPrintable(problem->statusTip()));

    // The board keeps drawing what does not need the log.
    AlertBoard *board = app.alertBoard();
    board->setFrequency(14074000);
    board->setMode(QStringLiteral("FT8"));
    QList<TilePlan> tiles;
    connect(board, &AlertBoard::tileReady, this, [&](const TilePlan &plan) { tiles << plan; });
    // The same CQ comes twice and must give two tiles, and the third message is for F5ABC, not for
    // this station.
    for (const char *text : {"CQ K1ABC FN42", "CQ K1ABC FN42", "F5ABC K1ABC R-12"}) {
        wsjtx::DecodeMessage decode;
        decode.isNew = true;
        // WSJT-X marks FT8 with ~ in its decode messages; the board's mode was set by name above.
        decode.mode = QStringLiteral("~");
        decode.message = QLatin1String(text);
        board->decodeReceived(decode);
    }
    QCOMPARE(tiles.size(), 3);
    QCOMPARE(w->findChildren<QMessageBox *>().size(), 1); // said once

    // What needs the log is unknown, never "new": nothing is lit as a new entity, state,
    // square or band; the CQ, the LoTW user and the entity stay right.
    for (const TilePlan &plan : tiles) {
        // The flag tells a tile without log answers from one whose answers are all no. Both would
        // have these cells off, while Lotw and country come from the reference data and keep their
        // content.
        QVERIFY(plan.logUnknown);
        for (const char *cell : {"QSL", "DXCC", "REG", "LOC", "80", "20", "10"}) {
            QVERIFY2(plan.cell(QLatin1String(cell)).off, cell);
            QVERIFY2(plan.cell(QLatin1String(cell)).meaning.isEmpty(), cell);
        }
        QVERIFY(!plan.cell(QStringLiteral("Lotw")).off);
        QVERIFY(!plan.cell(QStringLiteral("country")).caption.isEmpty());
    }
    // The CQ is read from the message text, so it keeps a meaning without the log; the third tile
    // is a call to another station and has none.
    QCOMPARE(tiles[0].cell(QStringLiteral("call")).meaning, QStringLiteral("TileCallCQAny"));
    QVERIFY(tiles[2].cell(QStringLiteral("call")).meaning.isEmpty());

    // The tooltip says why, and it gets past the hints' rule (hints go to the status bar).
    auto *canvas = control<QWidget>(w, "boardTiles");
    // The canvas may get its height later than the tiles arrive, so the point (10, 10) is used
    // only once there is something to point at.
    QTRY_VERIFY_WITH_TIMEOUT(canvas->minimumHeight() > 0, 30000);
    const QPoint at(10, 10);
    QHelpEvent help(QEvent::ToolTip, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &help);
    const QString unknown = Captions(QStringLiteral("Board")).text(QStringLiteral("TileLogUnknown"));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::text().startsWith(QStringLiteral("CQ K1ABC FN42")), 30000);
    QVERIFY2(QToolTip::text().endsWith(unknown), qPrintable(QToolTip::text()));
}

void TestMainWindow::savedPreferencesApplyAtOnce()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    TFKelvoran *w = app.windows().FKelvoran;

    control<QAction>(w, "MenuPreference")->trigger();
    TFPreference *prefs = app.windows().FPreference;
    // Edit6 holds the callsign and Edit7 the locator; the checks after saving look for the
    // callsign in the main window and on the board.
    control<QLineEdit>(prefs, "Edit6")->setText(QStringLiteral("F4NEW"));
    control<QLineEdit>(prefs, "Edit7")->setText(QStringLiteral("JN18"));
    ColorTexts::instance().setText(ColorKey::ECoulContactFond, QStringLiteral("clLime")); // an "F" button's pick
    control<QPushButton>(prefs, "BSauveConfig")->click();
    QCOMPARE(w->ownCallsign(), QStringLiteral("F4NEW"));
    QCOMPARE(app.alertBoard()->stationCall(), QStringLiteral("F4NEW")); // calls to F4NEW light up now
    // clLime is full green, the same value as Qt::green; the label has to take it without a
    // restart.
    QCOMPARE(control<QLabel>(app.windows().FContact.data(), "PContactIndicatif")->palette().color(QPalette::Window),
             QColor(Qt::green));
    QVERIFY(!control<QStatusBar>(w, "StatusBar1")->currentMessage().isEmpty());
    QVERIFY(!w->findChild<QMessageBox *>(QStringLiteral("RestartMessage")));

    // Another language: the windows' captions change only at the next start, and the operator is told so.
    control<QAction>(w, "MenuPreference")->trigger();
    prefs = app.windows().FPreference;
    auto *language = control<QComboBox>(prefs, "CBLang");
    // Picks an entry that differs from the current one in every case: 1 becomes 2, anything else
    // becomes 1.
    language->setCurrentIndex(language->currentIndex() == 1 ? 2 : 1);
    control<QPushButton>(prefs, "BSauveConfig")->click();
    auto *restart = w->findChild<QMessageBox *>(QStringLiteral("RestartMessage"));
    QVERIFY(restart && restart->isVisible() && !restart->isModal());
}

void TestMainWindow::tileBandRowFollowsShownBands()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    // 30m is left out of the list, which is parted by spaces here. It has to be written before the
    // program is built, which reads the shown bands at start.
    IniFile(AppPaths::configFile()).writeText("Affichage", "Bandes", "160m 80m 40m 20m 17m 15m 12m 10m");
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    TFKelvoran *w = app.windows().FKelvoran;
    AlertBoard *board = app.alertBoard();
    board->setFrequency(14074000);
    board->setMode(QStringLiteral("FT8"));
    QStringList rows;
    // Collects the names of the cells whose top edge is at 81, which is where the band row lies;
    // if the row were moved in the layout, nothing would be collected.
    connect(board, &AlertBoard::tileReady, this, [&](const TilePlan &plan) {
        QStringList row;
        for (const TileCell &cell : plan.cells)
            if (cell.geometry.top() == 81)
                row << cell.name;
        rows << row.join(' ');
    });
    auto decode = [&] {
        wsjtx::DecodeMessage d;
        d.isNew = true;
        d.mode = QStringLiteral("~");
        d.message = QStringLiteral("CQ K1ABC FN42");
        board->decodeReceived(d);
    };
    decode(); // 30 m hidden from the start
    control<QAction>(w, "MenuPreference")->trigger();
    TFPreference *prefs = app.windows().FPreference;
    QVERIFY(!control<QCheckBox>(prefs, "CBShow30m")->isChecked());
    control<QCheckBox>(prefs, "CBShow30m")->setChecked(true);
    control<QCheckBox>(prefs, "CBShow80m")->setChecked(false);
    control<QLineEdit>(prefs, "Edit6")->setText(QStringLiteral("F4NEW")); // a station the preferences save
    control<QLineEdit>(prefs, "Edit7")->setText(QStringLiteral("JN18"));
    control<QPushButton>(prefs, "BSauveConfig")->click();
    decode(); // the next tile follows the saved setting
    // 160m is in the setting but has no cell in the row. After saving, 30 has come in between 40
    // and 20 and 80 is gone, without a restart.
    QCOMPARE(rows, (QStringList{"80 40 20 17 15 12 10", "40 30 20 17 15 12 10"}));
}

void TestMainWindow::listedShortcutsAreWired()
{
    TestDataTree tree;
    QVERIFY(tree.layProgramTree());
    KelvoranApp app;
    app.createWindows();
    app.showMainWindow();
    TFKelvoran *w = app.windows().FKelvoran;
    const QString listed = control<QPlainTextEdit>(app.windows().FRaccClav.data(), "Memo1")->toPlainText();
    // Matches list lines such as Ctrl+M ->, with or without blanks around the plus sign; the
    // multiline option lets ^ match at the start of each line, not only of the text.
    const QRegularExpression line(QStringLiteral("^Ctrl ?\\+ ?(\\w)\\s+->"), QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = line.globalMatch(listed); it.hasNext();) {
        const QKeySequence keys(QStringLiteral("Ctrl+") + it.next().captured(1).toUpper());
        ++count;
        QList<QAction *> actions;
        for (QAction *a : w->findChildren<QAction *>())
            if (a->shortcut() == keys)
                actions << a;
        // None would mean that the list promises a short-cut that doesn't exist; with two, Qt
        // reports an ambiguous short-cut and triggers neither.
        QVERIFY2(actions.size() == 1, qPrintable(keys.toString()));
        QAction *action = actions.first();
        QVERIFY2(action->isEnabled(), qPrintable(keys.toString())); // enabled only once its window is wired
        // Typed in another window of the program, the short-cut still does its work.
        QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
    }
    // Catches a pattern that no longer fits the list: with no match the loop above would check
    // nothing and pass.
    QCOMPARE(count, 6);

    // One of them for real, typed in the contact window: the macro window comes up.
    QWidget *contact = app.windows().FContact.data();
    contact->show();
    QVERIFY(QTest::qWaitForWindowExposed(contact));
    contact->activateWindow();
    // Short-cuts go to the active window, so the key is sent only once the contact window is
    // active. The macro window must be hidden before that, or finding it visible afterwards would
    // prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(contact));
    QVERIFY(!app.windows().FMacro->isVisible());
    QTest::keyClick(contact, Qt::Key_M, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(app.windows().FMacro->isVisible(), 30000);
}

void TestMainWindow::menusHaveMnemonics_data() { captionsFollowTheLanguage_data(); }

void TestMainWindow::menusHaveMnemonics()
{
    QFETCH(QString, code);
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=" + code.toLatin1() + "\n");
    TFKelvoran w;
    const IniFile lang(tree.file(QStringLiteral("lang/") + code + QStringLiteral("/lang.kvl")));
    // The caption stays the language file's, with one letter marked.
    QCOMPARE(control<QAction>(&w, "MenuLog")->text().remove(QLatin1Char('&')),
             lang.readText(QStringLiteral("Main"), QStringLiteral("MenuLog"), {}));
    TLog log;
    QCOMPARE(control<QMenu>(&log, "MenuTri")->title().remove(QLatin1Char('&')),
             lang.readText(QStringLiteral("Log"), QStringLiteral("MenuTri"), {}));
    // One list for each menu level: the entries of both menu bars, then the menus below them, then
    // the log's pop-up menu. Letters have to differ within one list only, so the same letter may
    // serve in two menus.
    QList<QList<QAction *>> menus{w.menuBar()->actions(), log.menuBar()->actions()};
    for (QMenuBar *bar : {w.menuBar(), log.menuBar()})
        for (QMenu *menu : bar->findChildren<QMenu *>())
            menus << menu->actions();
    menus << control<QMenu>(&log, "PopupMenu1")->actions();
    for (const QList<QAction *> &entries : menus) {
        QSet<QChar> letters;
        for (QAction *a : entries) {
            if (a->isSeparator())
                continue;
            const qsizetype at = a->text().indexOf(QLatin1Char('&'));
            QVERIFY2(at >= 0 && at + 1 < a->text().size(), qPrintable(a->text()));
            // Menu letters ignore case, so F and f count as the same letter.
            const QChar letter = a->text()[at + 1].toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(a->text()));
            letters.insert(letter);
        }
    }
}

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
