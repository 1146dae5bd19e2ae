#include "app/KelvoranApp.h"
#include "online/TFCluster.h"
#include "app/StatusLed.h"
#include "app/TFKelvoran.h"
#include "prefs/TFPreference.h"
#include "common/FindControl.h"
#include "common/TestDataTree.h"
#include "settings/AppPaths.h"
#include "settings/Clock.h"
#include "settings/ColorTexts.h"
#include "settings/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithEmptyConfiguration();
    void captionsFollowTheLanguage_data();
    void captionsFollowTheLanguage();
    void readsStationColoursAndFlags();
    void menuItemsWithoutWindowAreDisabled();
    void closingStoresGeometry();
    void hintsGoToTheStatusBar();
    void ledsAndTimer();
    void startupCreatesTheLog();
};

void TestMainWindow::firstStartWithEmptyConfiguration()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "");
    TFKelvoran w;
    QCOMPARE(w.pos(), QPoint(300, 400));
    QCOMPARE(w.size(), QSize(1024, 300));
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Kelvoran ver "))); // no ProgName: the program's own name
    QCOMPARE(w.ownCallsign(), QString());
    QCOMPARE(control<QAction>(&w, "MenuLog")->text(), QStringLiteral("Log")); // no language file: built-in captions
}

void TestMainWindow::captionsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : {"FR", "EN", "DE", "FI"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

void TestMainWindow::captionsFollowTheLanguage()
{
    QFETCH(QString, code);
    TestDataTree tree;
    tree.copyFromData(QStringLiteral("lang"));
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Generale]\nLang=" + code.toLatin1() + "\n");
    const IniFile lang(tree.file(QStringLiteral("lang/") + code + QStringLiteral("/lang.kvl")));
    TFKelvoran w;
    QCOMPARE(control<QAction>(&w, "MenuLog")->text(), lang.readText(QStringLiteral("Main"), QStringLiteral("MenuLog"), {}));
    QCOMPARE(control<QAction>(&w, "MenuQso")->statusTip(), lang.readText(QStringLiteral("Main"), QStringLiteral("MenuQSOH"), {}));
    QCOMPARE(control<QMenu>(&w, "MenuTrafic")->menuAction()->text(), lang.readText(QStringLiteral("Main"), QStringLiteral("MenuTrafic"), {}));
    QCOMPARE(control<QCheckBox>(&w, "CBOnlyCQ")->text(), lang.readText(QStringLiteral("Main"), QStringLiteral("CBOnlyCQ"), {}));
    QVERIFY(!control<QAction>(&w, "MenuHamspots")->text().isEmpty());
    QCOMPARE(control<QAction>(&w, "MenuStatsDXCCFT8")->statusTip(), QString()); // no hint key for this one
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
    QVERIFY(control<QAction>(w, "MenuHamspots")->isEnabled() && control<QAction>(w, "MenuHamQTHCluster")->isEnabled()
            && control<QAction>(w, "MenuItemAide")->isEnabled());
    QCOMPARE(control<QAction>(w, "MenuMacro")->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    QCOMPARE(control<QAction>(w, "MenuLocCarte")->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));

    // A "creates a new window" item opens a new one at each choice.
    control<QAction>(w, "MenuPreference")->trigger();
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
    QList<QWidget *> maps;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("FLocatorMonde") && top->isVisible())
            maps << top;
    QCOMPARE(maps.size(), 2);
    qDeleteAll(maps);
}

void TestMainWindow::closingStoresGeometry()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("init/Kelvoran.ini"), "[Application]\nAFenAlertT=50\nAFenAlertL=60\nAFenAlertW=1200\nAFenAlertH=180\n");
    {
        TFKelvoran w;
        QCOMPARE(QRect(w.pos(), w.size()), QRect(60, 50, 1200, 180));
        w.show();
        w.close();
    }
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
    ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 43), Qt::UTC));
    Clock::install(&clock);
    TFKelvoran w;
    QCOMPARE(control<StatusLed>(&w, "SLedEcoute")->color(), QColor(Qt::red));
    QCOMPARE(control<StatusLed>(&w, "SLedTransmit")->color(), QColor(Qt::green));
    w.setListening();
    w.setTransmitting(true);
    QCOMPARE(control<StatusLed>(&w, "SLedEcoute")->color(), QColor(Qt::green));
    QCOMPARE(control<StatusLed>(&w, "SLedTransmit")->color(), QColor(Qt::red));
    int ticks = 0;
    w.setTickHandler([&] { ++ticks; });
    w.Timer1Timer();
    QCOMPARE(control<QLabel>(&w, "Label1")->text(), QStringLiteral("43"));
    QCOMPARE(ticks, 1);
    clock.now = clock.now.addSecs(22); // the second always in two digits
    w.Timer1Timer();
    QCOMPARE(control<QLabel>(&w, "Label1")->text(), QStringLiteral("05"));
    Clock::install(nullptr);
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

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
