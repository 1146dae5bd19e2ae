/*
 * Carries WSJT-X's messages and the operator's requests to the contact, the QSO being entered and
 * the log. A status message updates the contact first, then the entry. Rows are inserted in
 * writeEntry, which "Log QSO", pending QSOs, retries and WSJT-X's own logged QSOs all reach. A QSO
 * from WSJT-X that the log cannot take waits in the entry state, and a timer retries it until the
 * waiting list is done. The contact and the entry share one CurrentQso.
 */
#include "log/QsoSession.h"

#include "log/LogDatabase.h"
#include "log/QsoLogging.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "settings/Settings.h"

#include <QTimer>

namespace {

// Look-ups passed in stay the caller's and must outlive the session; the program's own are created
// only when none are given.
ContactLookups &chooseLookups(ContactLookups *given, std::unique_ptr<ContactLookups> &own)
{
    if (given)
        return *given;
    own = std::make_unique<ProgramContactLookups>();
    return *own;
}

} // namespace

// The initializers rely on the order of the members in the class: m_sources, m_programLookups and
// m_qso must be declared before m_contact, which is built from them.
QsoSession::QsoSession(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)),
      m_contact(chooseLookups(m_sources.lookups, m_programLookups), m_qso),
      m_entry(std::make_unique<QsoEntryState>(m_qso, m_sources.heardLocator)),
      m_log(std::make_unique<LogConnection>(QStringLiteral("SQLite3ConnAlertLog")))
{
    // Created stopped; it is started only when a QSO from WSJT-X could not be written.
    m_retryTimer = new QTimer(this);
    m_retryTimer->setInterval(RetryIntervalMs);
    connect(m_retryTimer, &QTimer::timeout, this, [this] { retryAwaitingLog(); });
    connect(m_entry.get(), &QsoEntryState::changed, this, &QsoSession::entryChanged);
}

QsoSession::QsoSession() : QsoSession(Sources{}) {}

QsoSession::~QsoSession() = default;

ContactLookups &QsoSession::lookups() { return m_sources.lookups ? *m_sources.lookups : *m_programLookups; }

// Asked at each use and not stored, so a changed language holds from the next message on.
QString QsoSession::language() const { return m_sources.language ? m_sources.language() : LanguageCode(); }

void QsoSession::statusReceived(const wsjtx::StatusMessage &status)
{
    showStatus({status.dxCall, status.frequency, status.txMode, status.report, status.dxGrid, status.transmitting,
                status.decoding});
}

void QsoSession::showStatus(const ContactStatus &status)
{
    // Comes before any change to the session: if a look-up throws, no signal is sent and the entry
    // is not touched.
    const ContactEffects effects = m_contact.update(status, language());
    // Compared after the update, so dxCall() is already the new station. The old name is cleared
    // before the first signal goes out.
    const bool nameWent = !m_name.call.isEmpty() && m_name.call != dxCall();
    if (nameWent)
        m_name = {};
    emit contactChanged();
    emit dialChanged(status.frequencyHz, m_contact.panels().mode);
    m_entry->fillFromContact(effects);
    emit dxCallChanged(dxCall());
    if (nameWent)
        emit contactNameChanged();
}

// An answer that arrives after the operator moved on to another station is discarded here.
void QsoSession::nameLookedUp(const QString &call, const QString &name, const QString &caption)
{
    if (call.isEmpty() || call != dxCall())
        return;
    m_name = {call, name, caption};
    emit contactNameChanged();
}

QString QsoSession::contactName() const { return m_name.call == dxCall() ? m_name.name : QString(); }

QString QsoSession::contactNameCaption() const { return m_name.call == dxCall() ? m_name.caption : QString(); }

void QsoSession::answerToMe(const QString &call, const QString &third) { m_entry->answerToMe(call, third); }

void QsoSession::writeEntry(const QsoEntry &written)
{
    const QsoEntry entry = written; // the caller's may be one of the entry's own
    // The log window's transaction is committed before the insert goes through this connection.
    if (m_commitPendingLogChanges)
        m_commitPendingLogChanges();
    // Set again before each use, so the row goes to the log that is current now.
    m_log->setPath(logDatabasePath());
    // If this throws, the lines below are skipped: the QSO stays in the entry state and no
    // qsoWritten is sent.
    WriteQso(*m_log, lookups(), language(), entry);
    m_entry->written(entry);
    emit qsoWritten(entry, LoggedStatusLine(entry));
}

// Returns without writing when it has to ask; the QSO then stays where it is until answerSameDay
// brings the same entry back.
void QsoSession::logEntry(const QsoEntry &entry)
{
    m_log->setPath(logDatabasePath());
    if (LoggedOnSameDay(*m_log, entry))
        emit sameDayQuestion(entry); // asked without blocking WSJT-X's traffic
    else
        writeEntry(entry);
}

// A no changes nothing: the QSO remains current or pending. A yes writes without asking the log
// again.
void QsoSession::answerSameDay(const QsoEntry &entry, bool yes)
{
    if (yes)
        writeEntry(entry);
}

void QsoSession::logQso()
{
    if (m_entry->values().call.isEmpty())
        return; // nothing to log: a row without a call is no QSO
    // An error leaves from here to the caller, so the waiting QSOs are not tried against a log
    // that has just failed.
    logEntry(m_entry->valuesToLog());
    retryAwaitingLog(); // the log takes QSOs again
}

void QsoSession::logPending()
{
    if (m_entry->pending().isEmpty())
        return;
    const QsoEntry entry = m_entry->pending().first(); // a copy: writing it takes it off the list
    try {
        logEntry(entry);
    } catch (const KelvoranError &e) {
        throw QsoNotWritten(entry, e);
    }
}

void QsoSession::dropPending() { m_entry->dropPending(0); }

void QsoSession::retryAwaitingLog()
{
    const QList<QsoEntry> waiting = m_entry->awaitingLog(); // a copy: each written leaves the list
    for (const QsoEntry &entry : waiting) {
        try {
            m_log->setPath(logDatabasePath());
            // A QSO that has reached the log in the meantime is only taken off the list, with no
            // second row and no qsoWritten.
            if (SameQsoInLog(*m_log, entry))
                m_entry->written(entry);
            else
                writeEntry(entry);
        } catch (const KelvoranError &e) {
            emit entryProblem(PeerQsoNotWritten(entry, e).message());
            // Starting a running timer would begin its interval anew, so it is left alone. The
            // return ends the round at the first failure, which keeps the QSOs in order.
            if (!m_retryTimer->isActive())
                m_retryTimer->start();
            return;
        }
    }
    // Reached only when no waiting QSO failed, an empty list included.
    m_retryTimer->stop();
}

// Three outcomes: a QSO with faults is set aside for the operator, one the log takes (or already
// holds) is done, and one it cannot take is set aside for the timer.
void QsoSession::loggedInWsjtx(const PeerLoggedQso &qso)
{
    const bool wanted = m_sources.logFromWsjtx ? m_sources.logFromWsjtx()
                                               : readConfigBool(openConfig(), ConfigKey::LogFromWsjtx);
    if (!wanted)
        return;
    const PeerQsoCheck check = CheckPeerQso(qso);
    const QsoEntry &entry = check.entry;
    if (entry.call.isEmpty() || entry.dateExport.isEmpty())
        return;
    retryAwaitingLog(); // the older ones first
    if (check.faults != 0) {
        // Not logged as it came: the operator checks it (the QSO being entered, if any, stays).
        m_entry->setAside(entry, QsoEntryState::Retry::ForOperator);
        const OperatorError refusal = PeerQsoRefusal(check);
        emit entryProblem(refusal.message());
        emit udpLogLine(englishText(refusal));
        return;
    }
    try {
        m_log->setPath(logDatabasePath());
        // Written by "Log QSO" already, or sent again by WSJT-X.
        if (!SameQsoInLog(*m_log, entry))
            writeEntry(entry);
        // Ends the QSO by call and band, since the operator's own entry may differ from WSJT-X's
        // values in its times or reports.
        m_entry->loggedElsewhere(entry.call, entry.band);
    } catch (const KelvoranError &e) {
        // Kept, in WSJT-X's values, until the log can take it.
        m_entry->loggedElsewhere(entry.call, entry.band);
        // Must follow loggedElsewhere: in the other order that call would match this entry's own
        // call and band and take it off the pending list again.
        m_entry->setAside(entry, QsoEntryState::Retry::WhenWritable);
        // Restarts the interval, so the next try comes a full 30 seconds after this failure.
        m_retryTimer->start();
        const OperatorError error = PeerQsoNotWritten(entry, e);
        emit entryProblem(error.message());
        emit peerQsoNotWritten(error.message());
    }
}
