#include "app/KelvoranApp.h"

#include "app/TFAPropos.h"
#include "app/TFKelvoran.h"
#include "app/TFRaccClav.h"
#include "log/LogDatabase.h"
#include "log/LogSchema.h"
#include "log/TLog.h"
#include "macro/TFMacro.h"
#include "wsjtx/TFUDP.h"
#include "prefs/TFPreference.h"
#include "settings/AppPaths.h"
#include "settings/ColorTexts.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/KelvoranError.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusTipEvent>
#include <cstdio>

KelvoranApp::KelvoranApp() { qApp->installEventFilter(this); }

KelvoranApp::~KelvoranApp()
{
    qApp->removeEventFilter(this);
    delete m_windows.FRaccClav;
    delete m_windows.FLog;
    // The UDP window's LED handlers point at the main window: it goes first.
    delete m_windows.FMacro;
    delete m_windows.FUDP;
    delete m_windows.FKelvoran;
}

void KelvoranApp::createWindows()
{
    // A first start lays down an empty log; a failure shows again at the log's first use.
    try {
        ensureLogDatabase(AppPaths::file(QLatin1String(AppPaths::LogDb)));
    } catch (const KelvoranError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
    // The creation order matters: later windows read what earlier ones set up.
    m_windows.FKelvoran = new TFKelvoran;
    m_windows.FKelvoran->setAttribute(Qt::WA_QuitOnClose, true);
    // The contact window's two colours, held for the preferences from the start.
    ColorTexts::instance().loadContactColors(openConfig());
    m_windows.FLog = new TLog;
    if (m_windows.FLog->startupFailed()) {
        // The database engine itself cannot work: nothing of the log can be trusted.
        auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Kelvoran"),
                                    QString::fromLatin1(kLogStartupFailure), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, qApp, [] { QCoreApplication::exit(1); });
        box->show();
    }
    m_windows.FKelvoran->setStartupWindow(TFKelvoran::LogOn, m_windows.FLog);

    m_windows.FUDP = new TFUDP; // listens from its creation on
    {
        TFKelvoran *main = m_windows.FKelvoran;
        m_windows.FUDP->setLedHandlers([main] { main->setListening(); },
                                       [main](bool on) { main->setTransmitting(on); });
    }

    m_windows.FMacro = new TFMacro({
        [this](const QString &text) { m_windows.FUDP->sentToWsjtxFreeText(text); },
        [] { return QString(); },
        [] { return QString(); },
    });
    m_windows.FKelvoran->setStartupWindow(TFKelvoran::MacroOn, m_windows.FMacro);
    m_windows.FRaccClav = new TFRaccClav;
    wireMenu();
    // The status bar's first panel shows the hint of the main window's active control.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (m_windows.FKelvoran && now && now->window() == m_windows.FKelvoran)
            m_windows.FKelvoran->StatusPanel->setText(now->statusTip());
    });
}

void KelvoranApp::wireMenu()
{
    TFKelvoran *main = m_windows.FKelvoran;
    main->setMenuHandler(main->MenuPreference, [this] {
        m_windows.FPreference = new TFPreference;
        m_windows.FPreference->show();
    });
    main->setMenuHandler(main->MenuLog, [this] {
        m_windows.FLog->show();
        m_windows.FLog->raise();
    });
    main->setMenuHandler(main->MenuMacro, [this] {
        m_windows.FMacro->show();
        m_windows.FMacro->raise();
    });
    main->setMenuHandler(main->MenuUDP, [this] {
        m_windows.FUDP->show();
        m_windows.FUDP->raise();
    });
    main->setMenuHandler(main->MenuRacc, [this] {
        m_windows.FRaccClav->show();
        m_windows.FRaccClav->raise();
    });
    main->setMenuHandler(main->MenuApropos, [] { (new TFAPropos)->show(); });
}

void KelvoranApp::showMainWindow() { m_windows.FKelvoran->show(); }

bool KelvoranApp::eventFilter(QObject *watched, QEvent *event)
{
    // Every hint of every window goes to the main window's status bar, never to a pop-up.
    if (event->type() == QEvent::StatusTip && m_windows.FKelvoran) {
        m_windows.FKelvoran->showHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    if (event->type() == QEvent::ToolTip)
        return true;
    return QObject::eventFilter(watched, event);
}
