/*
 * Builds the program's main window, fills it from the configuration and the interface's captions,
 * and turns datagram news and timer ticks into LED colours. The constructor creates menu, bar and
 * timer, then FormCreate reads settings and texts into them. Other code attaches itself afterwards
 * through handlers for the menu items, the tick and quitting. m_lastHeard and m_transmitting
 * together decide the LEDs; an invalid m_lastHeard stands for silence. Closing passes through
 * closeEvent, where the quit handler may refuse.
 */
#include "app/TFKelvoran.h"

#include "app/StatusLed.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/ColorTexts.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"
#include "settings/Clock.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {
// Section and prefix go both to RestoreWindowGeometry and to SaveWindowGeometry; if the two calls
// differed, the stored geometry would not be found again.
const QString kSection = QStringLiteral("Application");
const QString kPrefix = QStringLiteral("AFenAlert");

} // namespace

TFKelvoran::TFKelvoran(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FKelvoran"));
    // The operator's focus is mostly in WSJT-X: the tiles' tooltips show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    resize(1278, 150);
    m_board = new QWidget(this);
    m_board->setObjectName(QStringLiteral("Board"));
    setCentralWidget(m_board);
    buildMenu();
    buildStatusArea();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFKelvoran::Timer1Timer);

    // Comes after the menu and the bar are built, because loadCaptions writes through the pointers
    // that buildMenu and buildStatusArea set.
    FormCreate();
    Timer1->start();
}

TFKelvoran::~TFKelvoran() = default;

void TFKelvoran::buildMenu()
{
    menuBar()->setObjectName(QStringLiteral("MainMenuAlert"));
    auto submenu = [this](QMenu *parentMenu, const char *name) {
        QMenu *m = parentMenu ? parentMenu->addMenu(QString()) : menuBar()->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    auto item = [this](QMenu *menu, const char *name, const QKeySequence &shortcut = {}) {
        QAction *a = menu->addAction(QString());
        a->setObjectName(QLatin1String(name));
        a->setShortcut(shortcut);
        // The short-cuts work from every window of the program, not only the main one.
        a->setShortcutContext(Qt::ApplicationShortcut);
        // A disabled action does not answer its short-cut either, so Ctrl+M does nothing until a
        // handler is set.
        a->setEnabled(false);
        // The handler is looked up when the item is triggered, so it can be registered or replaced
        // at any time after the menu is built.
        connect(a, &QAction::triggered, this, [this, a] {
            if (auto it = m_handlers.find(a); it != m_handlers.end())
                runGuarded(this, it->second);
        });
        return a;
    };

    MenuApplication = submenu(nullptr, "MenuApplication");
    MenuPreference = item(MenuApplication, "MenuPreference");
    MenuImpression = item(MenuApplication, "MenuImpression");
    MenuMajRef = item(MenuApplication, "MenuMajRef");
    MenuApplication->addSeparator();
    MenuIQuitter = item(MenuApplication, "MenuIQuitter");
    // close() leads to closeEvent, so Quit stores the geometry and asks the quit handler just as
    // the close button does. setMenuHandler searches by object name, so the item must already
    // exist here.
    setMenuHandler(QStringLiteral("MenuIQuitter"), [this] { close(); });

    MenuCluster = submenu(nullptr, "MenuCluster");
    MenuHamspots = item(MenuCluster, "MenuHamspots", QKeySequence(QStringLiteral("Ctrl+S")));
    MenuHamQTHCluster = item(MenuCluster, "MenuHamQTHCluster", QKeySequence(QStringLiteral("Ctrl+K")));

    MenuHamQTH = submenu(nullptr, "MenuHamQTH");
    MenuHamQTHInfo = item(MenuHamQTH, "MenuHamQTHInfo", QKeySequence(QStringLiteral("Ctrl+I")));

    MenuTrafic = submenu(nullptr, "MenuTrafic");
    MenuContact = item(MenuTrafic, "MenuContact");
    MenuQso = item(MenuTrafic, "MenuQso");
    MenuLog = item(MenuTrafic, "MenuLog");
    MenuMacro = item(MenuTrafic, "MenuMacro", QKeySequence(QStringLiteral("Ctrl+M")));

    MenuStats = submenu(nullptr, "MenuStats");
    MenuLocCarte = item(MenuStats, "MenuLocCarte", QKeySequence(QStringLiteral("Ctrl+L")));
    MenuStatsGen = item(MenuStats, "MenuStatsGen");
    MenuStatsDXCC = submenu(MenuStats, "MenuStatsDXCC");
    MenuStatsDXCCRec = item(MenuStatsDXCC, "MenuStatsDXCCRec");
    MenuStatsDXCCJT65 = item(MenuStatsDXCC, "MenuStatsDXCCJT65");
    MenuStatsDXCCJT9 = item(MenuStatsDXCC, "MenuStatsDXCCJT9");
    MenuStatsDXCCFT8 = item(MenuStatsDXCC, "MenuStatsDXCCFT8");
    MenuStatsDXCCFT4 = item(MenuStatsDXCC, "MenuStatsDXCCFT4");
    MenuStatsLoc = item(MenuStats, "MenuStatsLoc");
    MenuStatsWAS = item(MenuStats, "MenuStatsWAS");
    MenuStatsWAZ = item(MenuStats, "MenuStatsWAZ");

    MenuDivers = submenu(nullptr, "MenuDivers");
    MenuUDP = item(MenuDivers, "MenuUDP");

    MenuAide = submenu(nullptr, "MenuAide");
    MenuItemAide = item(MenuAide, "MenuItemAide", QKeySequence(QStringLiteral("Ctrl+H")));
    MenuRacc = item(MenuAide, "MenuRacc");
    MenuApropos = item(MenuAide, "MenuApropos");
}

void TFKelvoran::buildStatusArea()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(27);
    // The context menu of QMainWindow lists its toolbars; with this entry hidden the operator
    // cannot switch the bar off there.
    ToolBar1->toggleViewAction()->setVisible(false);
    addToolBar(Qt::BottomToolBarArea, ToolBar1);

    // This status bar sits inside the toolbar and is not the one QMainWindow manages: calling
    // statusBar() on the window would create a second, empty bar.
    StatusBar1 = new QStatusBar(ToolBar1);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(StatusBar1);
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setFixedWidth(500);
    StatusBar1->addWidget(StatusPanel);
    LProblem = new QLabel(StatusBar1);
    LProblem->setObjectName(QStringLiteral("LProblem"));
    LProblem->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    LProblem->setVisible(false);
    // A permanent widget stays visible while showMessage displays a temporary message, which
    // covers ordinary ones such as StatusPanel.
    StatusBar1->addPermanentWidget(LProblem, 1);

    CBOnlyCQ = new QCheckBox(QStringLiteral("Only CQ and my Call  "), ToolBar1);
    CBOnlyCQ->setObjectName(QStringLiteral("CBOnlyCQ"));
    CBOnlyCQ->setFixedWidth(168);
    ToolBar1->addWidget(CBOnlyCQ);
    connect(CBOnlyCQ, &QCheckBox::toggled, this, &TFKelvoran::onlyCQToggled);

    SLedEcoute = new StatusLed(Qt::red, ToolBar1);
    SLedEcoute->setObjectName(QStringLiteral("SLedEcoute"));
    SLedEcoute->setAccessibleName(QStringLiteral("SLedEcoute"));
    ToolBar1->addWidget(SLedEcoute);
    SLedTransmit = new StatusLed(Qt::gray, ToolBar1);
    SLedTransmit->setObjectName(QStringLiteral("SLedTransmit"));
    SLedTransmit->setAccessibleName(QStringLiteral("SLedTransmit"));
    ToolBar1->addWidget(SLedTransmit);

    Label1 = new QLabel(ToolBar1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFixedWidth(1);
    Label1->setVisible(false);
    ToolBar1->addWidget(Label1);
}

void TFKelvoran::FormCreate()
{
    RestoreWindowGeometry(this, kSection, kPrefix, SizeLimits::atLeast(1024, 150));

    {
        const IniFile config = openConfig();
        setWindowTitle(readConfigText(config, ConfigKey::ProgName) + QLatin1Char(' ') + VersionText());
        ColorTexts::instance().loadAlertColors(config);
        m_ownCallsign = readConfigText(config, ConfigKey::StationCall);
        // The flag's number picks its key, so the order of StartupFlag and startupFlagKey must
        // agree.
        for (int i = 0; i < StartupFlagCount; ++i)
            m_startupFlags[i] = readConfigBool(config, startupFlagKey(i));
    }
    loadCaptions();
}

void TFKelvoran::loadCaptions()
{
    const Captions captions(QStringLiteral("Main"));
    setHint(SLedEcoute, captions.text(QStringLiteral("SLedEcouteH")));
    setHint(SLedTransmit, captions.text(QStringLiteral("SLedTransmitH")));

    struct Item {
        QAction *action;
        const char *key;
        bool hasHint;
    };
    // The key names the caption and may differ from the object name: "MenuQSO" here is the item
    // setMenuHandler knows as "MenuQso", and "MenuHamSpots" is "MenuHamspots". An action left out
    // of this table keeps the empty text it was created with.
    const Item items[] = {
        {MenuApplication->menuAction(), "MenuApplication", true}, {MenuImpression, "MenuImpression", true},
        {MenuPreference, "MenuPreference", true}, {MenuIQuitter, "MenuIQuitter", true},
        {MenuContact, "MenuContact", true}, {MenuQso, "MenuQSO", true}, {MenuLog, "MenuLog", true},
        {MenuHamspots, "MenuHamSpots", true}, {MenuHamQTHInfo, "MenuHamQTHInfo", true},
        {MenuHamQTHCluster, "MenuHamQTHCluster", true}, {MenuUDP, "MenuUDP", true},
        {MenuStats->menuAction(), "MenuStats", true}, {MenuStatsGen, "MenuStatsGen", true},
        {MenuStatsDXCC->menuAction(), "MenuStatsDXCC", true}, {MenuStatsDXCCRec, "MenuStatsDXCCRec", true},
        {MenuStatsDXCCJT65, "MenuStatsDXCCJT65", true}, {MenuStatsDXCCJT9, "MenuStatsDXCCJT9", true},
        {MenuStatsDXCCFT8, "MenuStatsDXCCFT8", true},
        {MenuStatsDXCCFT4, "MenuStatsDXCCFT4", true}, {MenuStatsLoc, "MenuStatsLoc", true},
        {MenuStatsWAS, "MenuStatsWAS", true}, {MenuStatsWAZ, "MenuStatsWAZ", true},
        {MenuLocCarte, "MenuLocCarte", true}, {MenuMacro, "MenuMacro", true},
        {MenuAide->menuAction(), "MenuAide", true}, {MenuItemAide, "MenuItemAide", true},
        {MenuRacc, "MenuRacc", true}, {MenuApropos, "MenuApropos", true}, {MenuMajRef, "MenuMajRef", true},
        {MenuCluster->menuAction(), "MenuCluster", true}, {MenuHamQTH->menuAction(), "MenuHamQTH", true},
        {MenuTrafic->menuAction(), "MenuTrafic", true}, {MenuDivers->menuAction(), "MenuDivers", true},
    };
    for (const Item &item : items) {
        item.action->setText(captions.text(QLatin1String(item.key)));
        if (item.hasHint)
            item.action->setStatusTip(captions.hint(QLatin1String(item.key)));
    }
    // Comes after the loop because setText replaces the whole text, a mnemonic mark included.
    assignMnemonics(menuBar());
    CBOnlyCQ->setText(captions.text(QStringLiteral("CBOnlyCQ")));
    setHint(CBOnlyCQ, captions.text(QStringLiteral("CBOnlyCQH")));
}

// An unknown name stops a debug build at the assertion and is ignored in a release build. A second
// call for the same item replaces its handler.
void TFKelvoran::setMenuHandler(const QString &itemName, std::function<void()> handler)
{
    QAction *item = menuBar()->findChild<QAction *>(itemName);
    Q_ASSERT(item);
    if (!item)
        return;
    m_handlers[item] = std::move(handler);
    item->setEnabled(true);
}

// Keeps a plain pointer without taking ownership: the window must be registered before the main
// window is first shown and still exist then. A null pointer is skipped.
void TFKelvoran::setStartupWindow(StartupFlag flag, QWidget *window) { m_startupWindows[flag] = window; }

void TFKelvoran::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown, but the start-up windows
    // open once. The flag is set before FormShow, so a show event arriving meanwhile does not
    // start it again.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TFKelvoran::FormShow()
{
    for (StartupFlag flag : {QsoOn, LogOn, ContactOn, InfoOn, RecapOn, MacroOn})
        if (m_startupFlags[flag] && m_startupWindows[flag])
            m_startupWindows[flag]->show();
}

void TFKelvoran::closeEvent(QCloseEvent *event)
{
    // Stored before the quit handler is asked, so the geometry is kept even when the handler
    // refuses and the window stays open.
    FormClose();
    if (m_quitHandler && !m_quitHandler()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFKelvoran::FormClose()
{
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, kPrefix); });
}

void TFKelvoran::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange also comes when the window loses activation, hence the second test. Gaining
    // it runs a tick at once, so the tick handler can run more often than once a second.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Timer1Timer();
}

void TFKelvoran::Timer1Timer()
{
    const QDateTime now = Clock::current().nowUtc();
    Label1->setText(QStringLiteral("%1").arg(now.time().second(), 2, 10, QLatin1Char('0')));
    // With the last datagram at 12:00:00.4, a tick at 12:00:30.1 finds 29700 ms and changes
    // nothing; the next, at 12:00:31.1, finds 30700 ms and turns the LED red.
    if (m_lastHeard.isValid() && m_lastHeard.msecsTo(now) >= ListenSilenceMs) {
        // Cleared before showTransmitLed, which reads it to choose grey. It also makes this block
        // run once per silence.
        m_lastHeard = QDateTime();
        SLedEcoute->setColor(Qt::red);
        showTransmitLed();
    }
    if (m_tickHandler)
        m_tickHandler();
}

void TFKelvoran::showHint(const QString &hint)
{
    if (hint.isEmpty())
        StatusBar1->clearMessage();
    else
        StatusBar1->showMessage(hint);
}

void TFKelvoran::showProblem(const QString &problem)
{
    // A long message is shortened to the room left (whole in its tooltip): the CQ-only box and
    // the LEDs stay in the bar.
    setElidedText(LProblem, problem);
    LProblem->setStatusTip(problem);
    LProblem->setVisible(!problem.isEmpty());
}

void TFKelvoran::showFocusHint(const QString &hint) { StatusPanel->setText(hint); }

bool TFKelvoran::onlyCQ() const { return CBOnlyCQ->isChecked(); }

void TFKelvoran::setListening()
{
    // Set first: it restarts the silence count and lets showTransmitLed leave grey. m_transmitting
    // survives a silence, so the LED shows the last known state until setTransmitting is called
    // again.
    m_lastHeard = Clock::current().nowUtc();
    SLedEcoute->setColor(Qt::green);
    showTransmitLed();
}

void TFKelvoran::showTransmitLed()
{
    if (!m_lastHeard.isValid())
        SLedTransmit->setColor(Qt::gray);
    else
        SLedTransmit->setColor(m_transmitting ? Qt::red : Qt::green);
}

void TFKelvoran::fitBoardHeight(int height)
{
    // What the board lacks is added to the whole window: a board 100 high in a window of 150,
    // asked for 160, lacks 60 and gives a wanted height of 210.
    const int missing = height - m_board->height();
    if (missing <= 0 || isMaximized() || isFullScreen())
        return;
    int wanted = this->height() + missing;
    if (const QScreen *s = screen()) {
        // As tall as the screen allows, frame included; moved up when its bottom would leave it.
        const QRect available = s->availableGeometry();
        const int frame = frameGeometry().height() - geometry().height();
        // For a window already taller than the screen allows, this puts wanted below the present
        // height; the last test then leaves the size alone.
        wanted = qMin(wanted, available.height() - frame);
        // QRect's bottom() is the last row inside, hence the + 1. With rows 0 to 1039 available,
        // the frame's top at 900, a frame of 30 and wanted 210, the overflow is 900 + 30 + 210 -
        // 1040 = 100, and the window moves up to 800.
        const int overflow = frameGeometry().top() + frame + wanted - (available.bottom() + 1);
        if (overflow > 0 && wanted > this->height())
            move(x(), qMax(available.top(), y() - overflow));
    }
    if (wanted > this->height())
        resize(width(), wanted);
}

// While WSJT-X is not heard the state is remembered, but the LED stays grey.
void TFKelvoran::setTransmitting(bool on)
{
    m_transmitting = on;
    showTransmitLed();
}
