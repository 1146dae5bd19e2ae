#include "app/KelvoranApp.h"

#include "alert/AlertBoard.h"
#include "alert/BoardView.h"
#include "refdata/EntityTable.h"
#include "refdata/HeardLocators.h"
#include "alert/LogTileCounts.h"
#include "refdata/ProgramReference.h"
#include "alert/TilePlan.h"
#include "app/TFAPropos.h"
#include "app/TFKelvoran.h"
#include "app/TFRaccClav.h"
#include "log/LogDatabase.h"
#include "log/LogHealth.h"
#include "log/TFIndexLog.h"
#include "log/LogSchema.h"
#include "log/QsoLogging.h"
#include "log/QsoSession.h"
#include "log/TContact.h"
#include "log/TFqso.h"
#include "log/TLog.h"
#include "log/WorkedBefore.h"
#include "macro/TFMacro.h"
#include "map/TFLocatorMonde.h"
#include "online/TFAide.h"
#include "online/TFCluster.h"
#include "online/TFHamQthInfo.h"
#include "online/TFLotw.h"
#include "online/TqslUpload.h"
#include "online/TFRefData.h"
#include "refdata/CallsignDb.h"
#include "online/TFweb.h"
#include "prefs/PreferenceSettings.h"
#include "prefs/TFFirstStart.h"
#include "prefs/TFPreference.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/ColorTexts.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"
#include "settings/OpenWindowFlags.h"
#include "settings/OperatorError.h"
#include "settings/Settings.h"
#include "settings/ShownModes.h"
#include "settings/WindowSupport.h"
#include "stats/StatsWindows.h"
#include "stats/TFReport.h"
#include "stats/TDMStats.h"
#include "wsjtx/TFUDP.h"
#include "wsjtx/WsjtxLink.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>
#include <QMessageBox>
#include <QStatusTipEvent>
#include <QThread>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

KelvoranApp::KelvoranApp() { qApp->installEventFilter(this); }

KelvoranApp::~KelvoranApp()
{
    qApp->removeEventFilter(this);
    if (m_openWindows)
        m_openWindows->hold();
    if (m_logCheck)
        m_logCheck->wait(); // the check only reads and ends on its own
    // Nothing may reach a window or the board while they go.
    if (m_link) {
        // The calls coloured in WSJT-X go back to its own colours.
        try {
            m_link->clearHighlights();
        } catch (const KelvoranError &) {
        }
        m_link->setDecodeReceiver(nullptr);
        m_link->setStatusReceiver(nullptr);
        m_link->disconnect();
    }
    m_alert = {};
    delete m_windows.FWeb;
    delete m_windows.FCluster;
    delete m_windows.FAide;
    delete m_windows.FRaccClav;
    delete m_windows.FStatGenerales;
    delete m_windows.FReport;
    delete m_windows.FMacro;
    delete m_windows.FUDP;
    m_link.reset();
    delete m_windows.Fqso;
    delete m_windows.FHamQthInfo;
    delete m_windows.FLog;
    delete m_windows.FContact;
    delete m_windows.FKelvoran;
}

void KelvoranApp::installQtTranslations()
{
    // Qt's own texts (standard buttons, file and colour dialogs) in the interface's language.
    m_qtTranslator = std::make_unique<QTranslator>();
    const QString code = LanguageCode().toLower();
    if (m_qtTranslator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_qtTranslator.get());
    // The secret store's own failure texts, shown as the detail of the password messages.
    m_keychainTranslator = std::make_unique<QTranslator>();
    const QString keychainDir = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                       QStringLiteral("qt6keychain/translations"),
                                                       QStandardPaths::LocateDirectory);
    if (!keychainDir.isEmpty() && m_keychainTranslator->load(QStringLiteral("qtkeychain_") + code, keychainDir))
        QCoreApplication::installTranslator(m_keychainTranslator.get());
}

void KelvoranApp::createWindows()
{
    installQtTranslations();
    // A first start lays down an empty log; a failure shows again at the log's first use.
    const QString logPath = AppPaths::file(QLatin1String(AppPaths::LogDb));
    try {
        ensureLogDatabase(logPath);
    } catch (const KelvoranError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(englishText(e)));
    }
    LogHealth::probeLock(logPath); // a log locked by another program: no window waits for it
    // Before the check starts: its verdict arrives by the event loop and needs the windows.
    addMissingLogIndexes(logPath);
    startLogCheck(logPath);
    try {
        EnsureHeardLocatorsFile();
    } catch (const KelvoranError &e) {
        m_startProblems << e.message();
    }
    // The US states learned by older copies move out of the callsign database, which an install
    // or a reference update replaces, into the operator's own database.
    try {
        CallsignFacts::moveLearnedStates();
    } catch (const KelvoranError &e) {
        m_startProblems << e.message();
    }

    // The package's starter could not lay the shipped data into the program folder (a full disk).
    const QString notLaid = qEnvironmentVariable("KELVORAN_FOLDER_NOT_LAID");
    if (!notLaid.isEmpty()) {
        m_startProblems << operatorError(QStringLiteral("FolderNotLaid"),
                                         QStringLiteral("The data shipped with Kelvoran could not be laid into the folder "
                                                        "\"%1\" (%2). Kelvoran starts with what that folder holds; start it "
                                                        "again once the trouble is mended (room freed on the disk, for instance)."),
                                         {AppPaths::baseDir(), notLaid})
                               .message();
    }

    m_startLanguage = LanguageCode();
    // The QSO in progress, which the contact, QSO, macro and HamQTH windows show.
    m_session = std::make_unique<QsoSession>();
    // The creation order matters: later windows read what earlier ones set up.
    m_windows.FKelvoran = new TFKelvoran;
    m_windows.FKelvoran->setAttribute(Qt::WA_QuitOnClose, true);
    createContactWindow();
    createLogWindow();
    createHamQthWindow();
    createQsoWindow();
    createUdpWindow();
    createMacroWindow();
    m_windows.FRaccClav = new TFRaccClav;
    createRefDataWindow();
    createStatsWindows();
    connectAlertBoard();
    wireMenu();
    wireWindows();
    m_windows.FKelvoran->setQuitHandler([this] { return quitProgram(); });
}

bool KelvoranApp::quitProgram()
{
    // Every other window closes as its own close button would close it (geometry stored, the
    // log's changes written). A window that cannot keep what it holds stays, and so does the
    // program, with the window's message on screen. Messages already shown stay: they go with
    // the program, or stay readable when it goes on.
    // The windows open now open again at the next start: closing them here changes no flag.
    m_openWindows->hold();
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window == m_windows.FKelvoran || !window->isVisible() || qobject_cast<QMessageBox *>(window))
            continue;
        if (!window->close()) {
            m_openWindows->resume();
            return false;
        }
    }
    // The event loop ends; the sockets, the log and the windows go with this object.
    QCoreApplication::quit();
    return true;
}

// A log without the program's indexes (an older or imported file) gets the ones the windows read
// at once (the board's questions, the log window's order) before the windows open; on a large
// log that takes seconds, shown in a progress window instead of a silent wait. The others follow
// while the program works, the window showing their progress. This runs before the program's
// event loop starts.
void KelvoranApp::addMissingLogIndexes(const QString &path)
{
    if (missingLogIndexes(path).isEmpty())
        return;
    setLogIndexBuildPending(path, true);
    auto *indexing = new TFIndexLog;
    indexing->setAttribute(Qt::WA_DeleteOnClose);
    indexing->setAttribute(Qt::WA_QuitOnClose, false);
    QEventLoop wait;
    connect(indexing, &TFIndexLog::finished, &wait, &QEventLoop::quit);
    connect(indexing, &TFIndexLog::startupIndexesReady, &wait, &QEventLoop::quit);
    indexing->start(path);
    // A small log is indexed before the window would be seen.
    QTimer::singleShot(300, indexing, [indexing] { indexing->show(); });
    if (!indexing->isStartupReady())
        wait.exec();
}

void KelvoranApp::startLogCheck(const QString &path)
{
    // Away from the GUI thread: a large log takes a while to read through. Until the check
    // ends, writes to the log are refused with a message.
    LogHealth::markChecking(path);
    QPointer<KelvoranApp> self(this);
    m_logCheck.reset(QThread::create([self, path] {
        const LogCheck check = checkLogFile(path);
        QMetaObject::invokeMethod(qApp, [self, check] {
            if (self)
                self->logChecked(check);
        }, Qt::QueuedConnection);
    }));
    m_logCheck->start();
}

void KelvoranApp::logChecked(const LogCheck &check)
{
    LogHealth::record(check);
    if (check.outcome == LogCheck::Outcome::Ok) {
        if (m_logPassingTrouble && m_windows.FKelvoran)
            m_windows.FKelvoran->showHint(Captions(QStringLiteral("Program")).text(QStringLiteral("LogUsableAgain")));
        m_logPassingTrouble = false;
        return;
    }
    // A busy log or a full disk is checked again until it passes; a read-only one at the next
    // start. Each kind is said once.
    if (check.outcome == LogCheck::Outcome::Busy || check.outcome == LogCheck::Outcome::NoRoom) {
        m_logPassingTrouble = true;
        scheduleLogRecheck(check.path);
    }
    if (check.passing() && m_told.contains(QStringLiteral("log-check:%1").arg(int(check.outcome))))
        return;
    m_told.insert(QStringLiteral("log-check:%1").arg(int(check.outcome)));
    QString message = check.operatorMessage();
    if (check.outcome == LogCheck::Outcome::Damaged) {
        const Captions captions(QStringLiteral("Program"));
        message += QLatin1Char('\n') + captions.text(QStringLiteral("LogWhatToDo")).arg(check.path);
        m_lastingProblem = captions.text(QStringLiteral("LogUnreadableStatus")).arg(check.shownProblem());
        m_windows.FKelvoran->showProblem(lastingProblems());
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kelvoran"), message,
                                QMessageBox::Ok, m_windows.FKelvoran);
    box->setObjectName(QStringLiteral("LogCheckMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void KelvoranApp::scheduleLogRecheck(const QString &path)
{
    if (m_logRecheckPending)
        return;
    m_logRecheckPending = true;
    QTimer::singleShot(kLogRecheckMs, this, [this, path] {
        m_logRecheckPending = false;
        if (m_logCheck)
            m_logCheck->wait();
        startLogCheck(path);
    });
}

void KelvoranApp::createRefDataWindow()
{
    m_windows.FRefData = new TFRefData;
    // A scheduled update that fails shows its reason; the files stay as they were.
    connect(m_windows.FRefData->updater(), &ReferenceUpdate::finished, this, [this](bool ok, const QString &) {
        if (!ok && m_windows.FRefData && !m_windows.FRefData->isVisible())
            m_windows.FRefData->show();
    });
    // Nothing is downloaded unless the operator asks or turns the weekly schedule on.
    auto *schedule = new QTimer(this);
    schedule->setInterval(3600 * 1000);
    connect(schedule, &QTimer::timeout, this, &KelvoranApp::checkReferenceSchedule);
    schedule->start();
    QTimer::singleShot(60 * 1000, this, &KelvoranApp::checkReferenceSchedule);
}

void KelvoranApp::checkReferenceSchedule()
{
    if (!m_windows.FRefData || m_windows.FRefData->running())
        return;
    if (ReferenceSettings::read().dueOn(QDate::currentDate()))
        m_windows.FRefData->startUpdate();
}

void KelvoranApp::createStatsWindows()
{
    m_stats = std::make_unique<TDMStats>();
    m_windows.FStatGenerales = new TFStatGenerales(*m_stats);
    // The log window has the totals counted again after its changes and reloads, while they are shown.
    m_windows.FLog->setStatsRefresh([this] {
        if (m_windows.FStatGenerales)
            m_windows.FStatGenerales->logChanged();
    });
    m_windows.FReport = new TFReport(*m_stats);
}

void KelvoranApp::createContactWindow()
{
    m_windows.FContact = new TContact(*m_session);
    // The log lock: the log window follows the call in contact. A log that cannot be read is
    // said in the UDP window, as the status message's other failures.
    connect(m_windows.FContact, &TContact::logLockFollows, this, [this](const QString &call) {
        if (!m_windows.FLog)
            return;
        try {
            m_windows.FLog->LogFilter(QStringLiteral("CALL"), call);
        } catch (const KelvoranError &e) {
            m_link->IdUDPServer1UDPException(englishText(e));
        }
    });
}

void KelvoranApp::wireWindows()
{
    QsoSession *session = m_session.get();
    // The HamQTH window looks up the call in contact; its name goes back to the session, for
    // the macro window.
    connect(session, &QsoSession::dxCallChanged, m_windows.FHamQthInfo, &TFHamQthInfo::contactShown);
    connect(m_windows.FHamQthInfo, &TFHamQthInfo::nameShown, session, &QsoSession::nameLookedUp);

    // QSOs logged in WSJT-X's own dialog reach the log too.
    connect(m_link.get(), &WsjtxLink::qsoLogged, session, [session](const wsjtx::QsoLoggedMessage &m) {
        session->loggedInWsjtx(PeerLoggedQso{m.dateTimeOn, m.dateTimeOff, m.dxCall, m.dxGrid, m.frequency, m.mode,
                                             m.reportSent, m.reportReceived, m.timeOnOutOfRange,
                                             m.timeOffOutOfRange});
    });
    connect(session, &QsoSession::udpLogLine, m_link.get(), [this](const QString &line) { m_link->appendLog(line); });
    // Each QSO written: the log window reads the log again (and the statistics with it), the
    // status bar confirms it.
    connect(session, &QsoSession::qsoWritten, this, [this](const QsoEntry &, const QString &line) {
        if (m_windows.FLog)
            runGuarded(m_windows.FLog, [this] { m_windows.FLog->BLogEntierClick(); });
        m_windows.FKelvoran->showHint(line);
    });

    // The status bar's first panel shows the hint of the main window's active control.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (m_windows.FKelvoran && now && now->window() == m_windows.FKelvoran)
            m_windows.FKelvoran->showFocusHint(now->statusTip());
    });
}

void KelvoranApp::lotwWindow(bool upload)
{
    if (!m_windows.FLotw || !m_windows.FLotw->busy()) {
        if (m_windows.FLotw)
            m_windows.FLotw->close();
        m_windows.FLotw = new TFLotw(m_windows.FLog);
        connect(m_windows.FLotw, &TFLotw::logChanged, this, [this] {
            if (m_windows.FLog)
                m_windows.FLog->BLogEntierClick(); // the statistics shown count again with it
        });
        m_windows.FLotw->show();
        if (upload)
            m_windows.FLotw->startUpload();
        else
            m_windows.FLotw->startDownload();
    }
    m_windows.FLotw->raise();
    m_windows.FLotw->activateWindow();
}

void KelvoranApp::createLogWindow()
{
    m_windows.FLog = new TLog;
    m_windows.FLog->setLotwHooks({[this] { lotwWindow(false); }, [this] { lotwWindow(true); }, [] {
                                      return !TqslUpload::findProgram(readConfigText(openConfig(), ConfigKey::LotwTqsl))
                                                  .isEmpty();
                                  }});
    if (m_windows.FLog->startupFailed()) {
        // The database engine itself cannot work: nothing of the log can be trusted.
        auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Kelvoran"),
                                    Captions(QStringLiteral("Program")).text(QStringLiteral("LogStartupFailure"),
                                                                             QString::fromLatin1(kLogStartupFailure)),
                                    QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, qApp, [] { QCoreApplication::exit(1); });
        box->show();
    }
}

void KelvoranApp::createHamQthWindow()
{
    m_windows.FHamQthInfo = new TFHamQthInfo;
}

void KelvoranApp::createQsoWindow()
{
    m_windows.Fqso = new TFqso(*m_session);
    // The log window's pending changes are committed before a QSO is written.
    m_session->setCommitPendingLogChanges([this] {
        if (m_windows.FLog)
            m_windows.FLog->FormClose();
    });
}

void KelvoranApp::applyNetworkSettings(bool atStart)
{
    const PreferenceSettings::Network network = PreferenceSettings::loadNetwork(openConfig());
    QStringList problems;
    const Captions errors(QStringLiteral("Errors"));
    WsjtxLink::Ports ports;
    ports.enabled = network.udp;
    const QString address = network.address.trimmed();
    if (!address.isEmpty() && !ports.listen.setAddress(address)) {
        problems << errors.text(QStringLiteral("NetBadAddress")).arg(address);
        ports.listen = QHostAddress(QHostAddress::LocalHost);
    }
    if (const auto port = PreferenceSettings::parsePort(network.port, true)) {
        ports.any = *port;
    } else {
        problems << errors.text(QStringLiteral("NetBadPort")).arg(network.port);
    }
    QStringList badPorts;
    const QList<quint16> forward = network.forward ? PreferenceSettings::parsePortList(network.forwardPorts, &badPorts)
                                                   : QList<quint16>{};
    if (!badPorts.isEmpty())
        problems << errors.text(QStringLiteral("NetBadForwardPorts")).arg(badPorts.join(QStringLiteral(", ")));

    const WsjtxLink::Ports now = m_link ? m_link->ports() : WsjtxLink::Ports{};
    if (!m_link) {
        m_link = std::make_unique<WsjtxLink>(ports); // listens from its creation on
    } else if (now.enabled != ports.enabled || now.any != ports.any || now.listen != ports.listen) {
        m_link->listen(ports);
        m_wsjtxHeard = false; // awaited anew where it now listens
    }
    const QList<quint16> refused = m_link->setForwardPorts(forward);
    for (quint16 port : refused)
        problems << errors.text(QStringLiteral("NetForwardLoop")).arg(port);
    showListeningState();
    m_highlightInWsjtx = network.highlight;
    if (!network.highlight && !atStart) {
        try {
            m_link->clearHighlights();
        } catch (const KelvoranError &) {
        }
    }
    for (const QString &problem : problems)
        m_link->appendProblem(problem);
    if (!problems.isEmpty() && !atStart)
        showNotice(problems.join(QLatin1Char('\n')));
    else if (!problems.isEmpty())
        m_startProblems << problems;
}

void KelvoranApp::showListeningState()
{
    // The empty board names the port WSJT-X is awaited on (the one asked for when it could not
    // be bound); a port another program holds is said on the board and in the status bar.
    const Captions captions(QStringLiteral("Board"));
    const quint16 awaited = m_link->awaitedPort();
    QString problem;
    // Only the port WSJT-X sends to: another one taken (127.0.0.1's own) is told in the UDP window.
    for (const WsjtxLink::TakenPort &port : m_link->takenPorts()) {
        if (port.port != awaited)
            continue;
        QStringList names;
        for (const udpsockets::Holder &holder : port.holders) {
            if (holder.thisProgram) {
                problem = captions.text(QStringLiteral("PortTakenKelvoran")).arg(port.port).arg(holder.pid);
                break;
            }
            names << QStringLiteral("%1 (%2)").arg(holder.name).arg(holder.pid);
        }
        if (problem.isEmpty())
            problem = names.isEmpty()
                ? captions.text(QStringLiteral("PortTaken")).arg(port.port)
                : captions.text(QStringLiteral("PortTakenBy")).arg(port.port).arg(names.join(QStringLiteral(", ")));
    }
    const bool changed = problem != m_portProblem;
    m_portProblem = problem;
    // Once WSJT-X is heard the board has no waiting line, whatever saving the preferences redoes.
    if (m_alert.view)
        m_alert.view->setWaitingText(!problem.isEmpty() ? problem
                                     : m_wsjtxHeard   ? QString()
                                                      : captions.text(QStringLiteral("BoardWaiting")).arg(awaited));
    if (changed && m_windows.FKelvoran)
        m_windows.FKelvoran->showProblem(lastingProblems());
}

QString KelvoranApp::lastingProblems() const
{
    QStringList problems;
    for (const QString &problem : {m_portProblem, m_lastingProblem})
        if (!problem.isEmpty())
            problems << problem;
    return problems.join(QStringLiteral(" — "));
}

void KelvoranApp::showNotice(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kelvoran"), message, QMessageBox::Ok,
                                m_windows.FKelvoran);
    box->setObjectName(QStringLiteral("NetworkNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void KelvoranApp::createUdpWindow()
{
    applyNetworkSettings(true);
    // The board fills with the decodes of the period in progress as soon as WSJT-X is heard.
    m_link->replayWhenHeard();
    // A decode that cannot become a tile: the line on standard output, and the operator told.
    m_link->setErrorOutput([](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    });
    connect(m_link.get(), &WsjtxLink::decodeFailed, this, [this](const QString &error) {
        const Captions captions(QStringLiteral("Program"));
        if (m_windows.FKelvoran)
            m_windows.FKelvoran->showProblem(captions.text(QStringLiteral("DecodeFailedStatus")).arg(error));
        tellOnce(QStringLiteral("decode:") + error, captions.text(QStringLiteral("DecodeFailed")).arg(error));
    });
    m_windows.FUDP = new TFUDP(*m_link);
    TFKelvoran *main = m_windows.FKelvoran;
    connect(m_link.get(), &WsjtxLink::heartbeat, main, &TFKelvoran::setListening);
    connect(m_link.get(), &WsjtxLink::datagramHeard, main, &TFKelvoran::setListening);
    connect(m_link.get(), &WsjtxLink::transmitting, main, &TFKelvoran::setTransmitting);
    // A direct call: a failing contact update ends the datagram and shows in the UDP log.
    m_link->setStatusReceiver(m_session.get());
}

void KelvoranApp::createMacroWindow()
{
    m_windows.FMacro = new TFMacro(*m_session, {
                                                   .sendFreeText = [this](const QString &text) {
                                                       m_link->sentToWsjtxFreeText(text);
                                                   },
                                                   .haltTx = [this] { m_link->haltTx(); },
                                               });
}

void KelvoranApp::connectAlertBoard()
{
    m_alert.reference = std::make_unique<ProgramReference>();
    m_alert.worked = std::make_unique<WorkedBefore>();
    // The decodes read from the network in one turn share one read of the log.
    m_alert.worked->setReadsKeptForTurn(true);
    m_alert.counts = std::make_unique<LogTileCounts>(*m_alert.worked);
    // A log that cannot answer costs the tiles only what the log would tell.
    m_alert.counts->setLogFailureHandler([this](const QString &error) { logUnreadable(error); });
    m_alert.planner = std::make_unique<TilePlanner>(*m_alert.reference, *m_alert.counts);
    m_alert.planner->setShownBands(ShownModes::bands());
    m_alert.view = std::make_unique<BoardView>(m_windows.FKelvoran->board());
    // A click on a call shows its QSOs in the log window; a double-click makes WSJT-X answer it.
    // A failure is shown over the board.
    BoardView *boardView = m_alert.view.get();
    connect(boardView, &BoardView::callClicked, this, [this, boardView](const QString &call) {
        if (m_windows.FLog)
            runGuarded(boardView->board(), [this, &call] { m_windows.FLog->LogFilter(QStringLiteral("CALL"), call); });
    });
    connect(boardView, &BoardView::callDoubleClicked, this, [this, boardView](const QString &call) {
        runGuarded(boardView->board(), [this, &call] { m_link->sentWsjtxMT4(call); });
    });

    // Direct calls: their failures must reach the UDP window's "ERROR : " line before any tile.
    AlertBoard::Hooks hooks;
    hooks.languageCode = [] { return LanguageCode(); };
    // A heard locator that cannot be kept costs only that line: the operator is told once, the
    // decode still makes its tile.
    hooks.appendHeardLocator = [this](const QString &call, const QString &text) {
        try {
            EnsureHeardLocatorsFile();
            AppendHeardLocator(call, text);
        } catch (const KelvoranError &e) {
            tellOnce(QStringLiteral("heard-locators"),
                     Captions(QStringLiteral("Errors")).text(QStringLiteral("HeardNotKept")).arg(e.message()));
        }
    };
    m_alert.board = std::make_unique<AlertBoard>(*m_alert.planner, std::move(hooks));
    AlertBoard *board = m_alert.board.get();
    board->setAnswerReceiver(m_session.get()); // a call to the operator goes to the QSO in progress
    connect(board, &AlertBoard::tileReady, m_alert.view.get(), &BoardView::draw);
    // With the preference, WSJT-X colours the call in its Band Activity as the tile shows it.
    connect(board, &AlertBoard::tileReady, this, [this](const TilePlan &plan) {
        if (!m_highlightInWsjtx)
            return;
        for (const TileCell &cell : plan.cells) {
            if (cell.name != QLatin1String("call"))
                continue;
            const QColor text = cell.text.isValid() ? cell.text : QApplication::palette().color(QPalette::WindowText);
            try {
                m_link->highlightCallsign(plan.call, cell.background, text);
            } catch (const KelvoranError &e) {
                m_link->appendProblem(englishText(e));
            }
        }
    });
    connect(board, &AlertBoard::cleared, m_alert.view.get(), &BoardView::ClearBoard);
    connect(board, &AlertBoard::cleared, m_link.get(), &WsjtxLink::clearLog);
    // A decode's trouble is shown for its period; the damaged log's for the whole run.
    connect(board, &AlertBoard::cleared, m_windows.FKelvoran, [this] {
        m_skippedDecodes = 0;
        m_windows.FKelvoran->showProblem(lastingProblems());
    });
    tellBoardItsState();
    m_link->setDecodeReceiver(board);
    m_windows.FKelvoran->setTickHandler([board] { board->Timer1Timer(); });
    // Until WSJT-X is first heard, the empty board says on which port it is awaited.
    BoardView *view = m_alert.view.get();
    showListeningState();
    connect(m_link.get(), &WsjtxLink::datagramHeard, view, [this, view] {
        m_wsjtxHeard = true;
        if (m_portProblem.isEmpty())
            view->setWaitingText({});
    });
    // A flood the system could not hand over whole: the board's "+N" and the status bar say it.
    connect(m_link.get(), &WsjtxLink::datagramsLost, view, [this, view](int count) {
        view->addSkippedDecodes(count);
        m_skippedDecodes = view->skippedDecodes();
        m_windows.FKelvoran->showProblem(
            Captions(QStringLiteral("Program")).text(QStringLiteral("DecodesSkippedStatus")).arg(m_skippedDecodes));
    });
    connect(view, &BoardView::contentHeightChanged, m_windows.FKelvoran, &TFKelvoran::fitBoardHeight);
}

void KelvoranApp::tellBoardItsState()
{
    AlertBoard *board = m_alert.board.get();
    TFKelvoran *main = m_windows.FKelvoran;
    board->setStationCall(main->ownCallsign());
    board->setOnlyCQ(main->onlyCQ());
    connect(main, &TFKelvoran::onlyCQToggled, board, &AlertBoard::setOnlyCQ);
    connect(m_session.get(), &QsoSession::dialChanged, board, [board](quint64 hertz, const QString &mode) {
        board->setFrequency(hertz);
        board->setMode(mode);
    });
    connect(m_link.get(), &WsjtxLink::statusHeard, board,
            [board](const wsjtx::StatusMessage &status) { board->setPeriodSeconds(int(status.trPeriod)); });
}

void KelvoranApp::wireMenu()
{
    TFKelvoran *main = m_windows.FKelvoran;
    auto showWindow = [](QWidget *window) {
        window->show();
        window->raise();
    };
    // The window shows the data's state; nothing is downloaded until its button is pressed.
    auto updateReferenceData = [this, showWindow] { showWindow(m_windows.FRefData); };
    main->setMenuHandler(QStringLiteral("MenuPreference"), [this, updateReferenceData] {
        m_windows.FPreference = new TFPreference;
        connect(m_windows.FPreference, &TFPreference::saved, this, [this] { applyNetworkSettings(false); });
        connect(m_windows.FPreference, &TFPreference::updateReferenceRequested, this, updateReferenceData);
        connect(m_windows.FPreference, &TFPreference::lotwDownloadRequested, this, [this] { lotwWindow(false); });
        connect(m_windows.FPreference, &TFPreference::saved, this, &KelvoranApp::applySavedSettings);
        m_windows.FPreference->show();
    });
    main->setMenuHandler(QStringLiteral("MenuMajRef"), updateReferenceData);
    main->setMenuHandler(QStringLiteral("MenuContact"), [this, showWindow] { showWindow(m_windows.FContact); });
    main->setMenuHandler(QStringLiteral("MenuQso"), [this, showWindow] { showWindow(m_windows.Fqso); });
    main->setMenuHandler(QStringLiteral("MenuLog"), [this, showWindow] { showWindow(m_windows.FLog); });
    main->setMenuHandler(QStringLiteral("MenuMacro"), [this, showWindow] { showWindow(m_windows.FMacro); });
    main->setMenuHandler(QStringLiteral("MenuUDP"), [this, showWindow] { showWindow(m_windows.FUDP); });
    main->setMenuHandler(QStringLiteral("MenuRacc"), [this, showWindow] { showWindow(m_windows.FRaccClav); });
    main->setMenuHandler(QStringLiteral("MenuApropos"), [] { (new TFAPropos)->show(); });
    main->setMenuHandler(QStringLiteral("MenuLocCarte"), [] { (new TFLocatorMonde)->show(); }); // a new map at each choice
    main->setMenuHandler(QStringLiteral("MenuHamQTHInfo"), [this, showWindow] { showWindow(m_windows.FHamQthInfo); });
    // The web windows are made anew at each choice and go when they close.
    main->setMenuHandler(QStringLiteral("MenuHamspots"), [this, showWindow] { showWindow(m_windows.FWeb = new TFweb); });
    main->setMenuHandler(QStringLiteral("MenuHamQTHCluster"),
                         [this, showWindow] { showWindow(m_windows.FCluster = new TFCluster); });
    main->setMenuHandler(QStringLiteral("MenuItemAide"), [this, showWindow] { showWindow(m_windows.FAide = new TFAide); });

    // Statistics: the totals window is kept; every other one is made anew at each choice.
    main->setMenuHandler(QStringLiteral("MenuImpression"), [this, showWindow] { showWindow(m_windows.FReport); });
    main->setMenuHandler(QStringLiteral("MenuStatsGen"), [this, showWindow] { showWindow(m_windows.FStatGenerales); });
    auto statsWindow = [this, main](const char *item, auto make) {
        main->setMenuHandler(QLatin1String(item), [this, make] { make(*m_stats)->show(); });
    };
    statsWindow("MenuStatsDXCCRec", [](TDMStats &s) { return new TFStatsDXCC(s); });
    statsWindow("MenuStatsDXCCJT65", [](TDMStats &s) { return new TFStatsDXCCJT65(s); });
    statsWindow("MenuStatsDXCCJT9", [](TDMStats &s) { return new TFStatsDXCCJT9(s); });
    statsWindow("MenuStatsDXCCFT8", [](TDMStats &s) { return new TFStatsDXCCFT8(s); });
    statsWindow("MenuStatsDXCCFT4", [](TDMStats &s) { return new TFStatsDXCCFT4(s); });
    statsWindow("MenuStatsLoc", [](TDMStats &s) { return new TFStatsLocator(s); });
    statsWindow("MenuStatsWAS", [](TDMStats &s) { return new TFStatsWAS(s); });
    statsWindow("MenuStatsWAZ", [](TDMStats &s) { return new TFStatsWAZITU(s); });

    main->setStartupWindow(TFKelvoran::ContactOn, m_windows.FContact);
    main->setStartupWindow(TFKelvoran::QsoOn, m_windows.Fqso);
    main->setStartupWindow(TFKelvoran::LogOn, m_windows.FLog);
    main->setStartupWindow(TFKelvoran::MacroOn, m_windows.FMacro);
    main->setStartupWindow(TFKelvoran::InfoOn, m_windows.FHamQthInfo);
    main->setStartupWindow(TFKelvoran::RecapOn, m_windows.FStatGenerales);

    m_openWindows = new OpenWindowFlags(this);
    connect(m_openWindows, &OpenWindowFlags::writeFailed, this,
            [this](const QString &message) { tellOnce(QStringLiteral("window-flags"), message); });
    const std::pair<QWidget *, ConfigKey> startupWindows[] = {
        {m_windows.FContact, ConfigKey::ContactOn}, {m_windows.Fqso, ConfigKey::QsoOn},
        {m_windows.FLog, ConfigKey::LogOn},         {m_windows.FHamQthInfo, ConfigKey::InfoOn},
        {m_windows.FStatGenerales, ConfigKey::RecapOn}, {m_windows.FMacro, ConfigKey::MacroOn},
    };
    for (const auto &[window, flag] : startupWindows)
        m_openWindows->watch(window, flag);
}

void KelvoranApp::tellOnce(const QString &what, const QString &message)
{
    if (m_told.contains(what))
        return;
    m_told.insert(what);
    std::fprintf(stderr, "%s\n", qPrintable(message));
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kelvoran"), message, QMessageBox::Ok,
                                m_windows.FKelvoran);
    box->setObjectName(QStringLiteral("OperatorNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void KelvoranApp::logUnreadable(const QString &error)
{
    // Said on standard output each time the trouble changes, to the operator once per kind.
    if (error != m_lastLogError) {
        m_lastLogError = error;
        std::fputs(qPrintable(QStringLiteral("ERROR : ") + error + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    }
    const QString path = AppPaths::file(QLatin1String(AppPaths::LogDb));
    const LogCheck::Outcome health = LogHealth::outcome(path);
    if (health == LogCheck::Outcome::Busy) {
        // The board met another program's lock: said as the check says it, checked again later.
        LogCheck busy;
        busy.outcome = health;
        busy.path = path;
        busy.problem = error;
        logChecked(busy);
        return;
    }
    const Captions captions(QStringLiteral("Program"));
    if (m_windows.FKelvoran)
        m_windows.FKelvoran->showProblem(captions.text(QStringLiteral("LogUnreadableStatus")).arg(error));
    // A verdict of the check has said what is wrong and what to do; without one, only what failed
    // (the file may be sound: no advice to replace it).
    if (health != LogCheck::Outcome::Ok)
        return;
    tellOnce(QStringLiteral("log:") + error, captions.text(QStringLiteral("LogUnreadable")).arg(path, error));
}

void KelvoranApp::applySavedSettings()
{
    // The station's call and locator and the colours apply at once: the board's next decode,
    // the HamQTH account, the reports read them; the contact and QSO windows repaint.
    const QString call = readConfigText(openConfig(), ConfigKey::StationCall);
    m_windows.FKelvoran->setOwnCallsign(call);
    if (m_alert.board)
        m_alert.board->setStationCall(call);
    if (m_alert.planner)
        m_alert.planner->setShownBands(ShownModes::bands()); // the next tiles' band row
    if (m_windows.FHamQthInfo)
        m_windows.FHamQthInfo->loadAccount();
    if (m_windows.FContact)
        m_windows.FContact->applyColors();
    if (m_windows.Fqso)
        m_windows.Fqso->FormShow();

    // The windows read their captions when they are made: another language needs a new start.
    const Captions captions(QStringLiteral("Program"));
    if (LanguageCode() != m_startLanguage) {
        const QString message = captions.text(QStringLiteral("RestartForLanguage"));
        m_windows.FKelvoran->showHint(message);
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Kelvoran"), message, QMessageBox::Ok,
                                    m_windows.FKelvoran);
        box->setObjectName(QStringLiteral("RestartMessage"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    } else {
        m_windows.FKelvoran->showHint(captions.text(QStringLiteral("SettingsApplied")));
    }
}

void KelvoranApp::bringToFront()
{
    TFKelvoran *main = m_windows.FKelvoran;
    if (!main)
        return;
    main->setWindowState((main->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    main->show();
    main->raise();
    main->activateWindow();
    const QString message = Captions(QStringLiteral("Program")).text(QStringLiteral("SecondStart"));
    main->showHint(message);
    if (m_secondStartBox) {
        m_secondStartBox->raise();
        return;
    }
    m_secondStartBox = new QMessageBox(QMessageBox::Information, QStringLiteral("Kelvoran"), message, QMessageBox::Ok, main);
    m_secondStartBox->setObjectName(QStringLiteral("SecondStartMessage"));
    m_secondStartBox->setAttribute(Qt::WA_DeleteOnClose);
    m_secondStartBox->setWindowModality(Qt::NonModal);
    m_secondStartBox->show();
}

void KelvoranApp::showMainWindow()
{
    m_windows.FKelvoran->show();
    // A first start: the station's callsign and locator are asked for at once, with where
    // WSJT-X is to send its messages.
    if (m_windows.FKelvoran->ownCallsign().trimmed().isEmpty()) {
        auto *firstStart = new TFFirstStart(m_windows.FKelvoran);
        connect(firstStart, &TFFirstStart::saved, this, &KelvoranApp::applySavedSettings);
        firstStart->show();
    }
    // What start-up had to make do with, said once: unreadable colours, a missing language file
    // or captions, a heard-locators file that could not be made.
    QStringList problems = m_startProblems;
    problems << ColorTexts::instance().takeProblems();
    const QString language = Captions::languageFileProblem();
    if (!language.isEmpty())
        problems << language;
    if (!problems.isEmpty())
        tellOnce(QStringLiteral("start"), problems.join(QLatin1Char('\n')));
    // Parse the prefix patterns once the window has been painted, not on the first decode of the
    // session (about 0.1 s).
    QTimer::singleShot(200, this, [] {
        try {
            EntityTable::program().lookup(QStringLiteral("K1ABC"));
        } catch (const KelvoranError &) {
            // the first decode reports what is wrong with the files
        }
    });
}

bool KelvoranApp::eventFilter(QObject *watched, QEvent *event)
{
    // Every hint of every window goes to the main window's status bar, never to a pop-up.
    if (event->type() == QEvent::StatusTip && m_windows.FKelvoran) {
        m_windows.FKelvoran->showHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    // The hints are in the status bar; only the widgets that ask for them pop up tooltips.
    if (event->type() == QEvent::ToolTip && !keepsToolTips(watched))
        return true;
    return QObject::eventFilter(watched, event);
}
