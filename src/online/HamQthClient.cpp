#include "online/HamQthClient.h"

#include "online/DownloadToFile.h"
#include "refdata/CallsignDb.h"
#include "settings/Captions.h"
#include "settings/Clock.h"
#include "settings/KelvoranError.h"

#include <QNetworkAccessManager>
#include <QTimer>

namespace {
QString windowMessage(const QString &key, const char *french)
{
    return Captions(QStringLiteral("Info")).text(key, QString::fromUtf8(french));
}

constexpr int kLogInPauseSeconds = 60;
} // namespace

HamQthClient::HamQthClient(QObject *parent)
    : QObject(parent), m_manager(std::make_unique<QNetworkAccessManager>()), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &HamQthClient::Timer1Timer);
}

HamQthClient::~HamQthClient() = default;

void HamQthClient::setAccount(const Account &account)
{
    // Another callsign needs its own session.
    if (account.user != m_account.user) {
        m_sessionId.clear();
        m_noLogInBefore = {};
    }
    m_account = account;
}

void HamQthClient::setPassword(const QString &password)
{
    if (m_passwordKnown && password != m_password)
        m_noLogInBefore = {}; // the operator may have mended it
    m_password = password;
    m_passwordKnown = true;
    if (m_sessionPending) {
        m_sessionPending = false;
        requestSession();
    }
}

void HamQthClient::display(const QString &call)
{
    // While the contact stays on the same call there is nothing new to ask or show.
    if (m_started && call == m_currentCall)
        return;
    m_started = true;
    m_active = true;
    m_currentCall = call;
    m_renewedFor.clear();
    emit cleared();
    if (auto it = m_replies.constFind(call); it != m_replies.constEnd()) {
        emit replyReady(*it);
        return;
    }
    if (m_sessionId.isEmpty())
        requestSession(); // the look-up follows the session reply
    else
        lookup(call);
}

void HamQthClient::pause()
{
    m_active = false;
    m_started = false; // shown again, the window asks for the call it is given
    m_sessionPending = false;
}

void HamQthClient::requestSession()
{
    if (m_sessionInFlight || !m_active)
        return;
    if (!m_passwordKnown) {
        m_sessionPending = true;
        return;
    }
    if (m_noLogInBefore.isValid() && Clock::current().nowUtc() < m_noLogInBefore)
        return; // the panels stay empty for this call
    m_renewedFor = m_currentCall;
    m_sessionInFlight = true;
    ++m_requests;
    const QUrl url = hamqth::sessionUrl(m_account.base, m_account.user, m_password);
    DownloadToFile(*m_manager, url, m_account.replyPath, {m_account.timeoutMs, true, {m_password}, replylimits::kHamQthReply}, this,
                   [this](const DownloadResult &r) { sessionReplied(r); });
}

void HamQthClient::sessionReplied(const DownloadResult &result)
{
    m_sessionInFlight = false;
    // Whatever the outcome, the session age starts again.
    m_sessionAge = 0;
    m_timer->start();
    if (!result.ok) {
        // The reply file holds an older reply: reading a session id from it would be wrong.
        holdLogIns();
        QString message = windowMessage(QStringLiteral("MsgSessionFailed"), kSessionDownloadFailed);
        if (result.breach != replylimits::Breach::None)
            message += QLatin1Char('\n') + result.error;
        emit failed(message);
        return;
    }
    const hamqth::SessionReply reply = hamqth::parseSessionReply(result.body);
    if (!reply.parsed || reply.sessionId.isEmpty()) {
        QString message = windowMessage(QStringLiteral("MsgSessionRefused"), kSessionParseFailed);
        if (!reply.error.isEmpty())
            message += QLatin1Char('\n') + hamqth::scrubbed(reply.error, {}, {m_password});
        holdLogIns();
        emit failed(message);
        return;
    }
    m_sessionId = reply.sessionId;
    if (m_active && !m_replies.contains(m_currentCall))
        lookup(m_currentCall);
}

void HamQthClient::lookup(const QString &call)
{
    if (m_inFlight.value(call))
        return;
    m_inFlight[call] = true;
    ++m_requests;
    const QUrl url = hamqth::lookupUrl(m_account.base, m_sessionId, call, m_account.program);
    DownloadToFile(*m_manager, url, m_account.replyPath, {m_account.timeoutMs, true, {m_sessionId, m_password}, replylimits::kHamQthReply}, this,
                   [this, call, id = m_sessionId](const DownloadResult &r) { lookupReplied(call, id, r); });
}

void HamQthClient::lookupReplied(const QString &call, const QString &sessionId, const DownloadResult &result)
{
    m_inFlight.remove(call);
    const bool current = call == m_currentCall;
    if (!result.ok) {
        // A reply stopped for its size or its time is said; otherwise the panels stay empty.
        if (current && result.breach != replylimits::Breach::None)
            emit failed(result.error);
        return;
    }
    const hamqth::LookupReply reply = hamqth::parseLookupReply(result.body);
    switch (reply.kind) {
    case hamqth::LookupReply::Malformed:
        if (current)
            emit failed(windowMessage(QStringLiteral("MsgLookupFailed"), kLookupParseFailed));
        return;
    case hamqth::LookupReply::Error:
        if (reply.error == QLatin1String(hamqth::kSessionExpired)) {
            if (sessionId == m_sessionId)
                m_sessionId.clear();
            if (!current || !m_active)
                return;
            if (sessionId != m_sessionId && !m_sessionId.isEmpty())
                lookup(call); // sent with the session that has been replaced since
            else if (m_renewedFor == call)
                giveUp(windowMessage(QStringLiteral("MsgSessionExpiredAgain"), kSessionExpiredAgain));
            else
                requestSession(); // then the current call is looked up
            return;
        }
        if (reply.error != QLatin1String(hamqth::kCallsignNotFound)) {
            // Shown as the service words it; asking again would get the same answer.
            if (current)
                emit failed(windowMessage(QStringLiteral("MsgServiceError"), kServiceError) + QLatin1Char('\n') +
                            hamqth::scrubbed(reply.error, {}, {m_password, m_sessionId, sessionId}));
            return;
        }
        break;
    case hamqth::LookupReply::Found:
        break;
    }
    m_replies.insert(call, reply);
    learnUsState(call, reply);
    if (current)
        emit replyReady(reply);
}

void HamQthClient::learnUsState(const QString &call, const hamqth::LookupReply &reply)
{
    // The state a reply gives for a US station fills in what the operator has not given.
    if (reply.kind != hamqth::LookupReply::Found)
        return;
    QString adif, state;
    for (const auto &[name, text] : reply.elements) {
        if (name == QLatin1String("adif"))
            adif = text;
        else if (name == QLatin1String("us_state"))
            state = text;
    }
    const QString code = CallsignFacts::usStateCode(state);
    if (code.isEmpty() || !CallsignFacts::isUsEntity(adif))
        return;
    try {
        CallsignFacts::learnState(call, code, CallsignFacts::Source::Online);
    } catch (const KelvoranError &e) {
        emit failed(e.message());
    }
}

void HamQthClient::holdLogIns()
{
    m_noLogInBefore = Clock::current().nowUtc().addSecs(kLogInPauseSeconds);
}

void HamQthClient::giveUp(const QString &message)
{
    holdLogIns();
    emit failed(message);
}

void HamQthClient::Timer1Timer()
{
    if (++m_sessionAge >= 3600)
        m_timer->stop();
}
