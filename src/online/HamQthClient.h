#pragma once

#include "online/HamQthWire.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QTimer;
struct DownloadResult;

// The HamQTH session and the look-ups of the HamQTH window. Nothing here waits for the network.
// A call is looked up once per run: while the contact stays on it nothing is sent again, and a
// call met before is shown from its kept reply. A session request is followed at once by the
// look-up of the call that waited for it. A reply that comes back after the contact has moved
// to another call is kept for later but not shown.
// A service in trouble is not hammered: a look-up gets at most one new session; when that
// session is refused or expires again, the call is given up (said once), and no log-in is made
// for a minute after a failed one. While paused (the window hidden) nothing is sent.
class HamQthClient : public QObject {
    Q_OBJECT
public:
    struct Account {
        QUrl base;           // the service base, ending with "/"
        QString user;        // [Station] SIndicatif
        QString program;     // [Generale] ProgName
        QString replyPath;   // "init/haminfo.kvl"
        int timeoutMs = 10000;
    };

    explicit HamQthClient(QObject *parent = nullptr);
    ~HamQthClient() override;

    void setAccount(const Account &account);
    // The password comes from the secret store, which answers later: a session request waits
    // for it.
    void setPassword(const QString &password);

    // Shows a call (the contact window calls this at every status message).
    void display(const QString &call);
    // The window is hidden: replies still arriving start no other request.
    void pause();

    QString currentCall() const { return m_currentCall; }
    bool hasSession() const { return !m_sessionId.isEmpty(); }
    int sessionAge() const { return m_sessionAge; }
    QTimer *sessionTimer() const { return m_timer; }
    int requestsSent() const { return m_requests; }
    // Test hook: the session id held (never shown or printed by the program).
    QString sessionIdForTests() const { return m_sessionId; }

signals:
    // A new call is being shown: the value panels are emptied.
    void cleared();
    // The reply of the current call, to show.
    void replyReady(const hamqth::LookupReply &reply);
    // One of the window's messages.
    void failed(const QString &message);

private:
    void requestSession();
    void lookup(const QString &call);
    void sessionReplied(const DownloadResult &result);
    void lookupReplied(const QString &call, const QString &sessionId, const DownloadResult &result);
    void learnUsState(const QString &call, const hamqth::LookupReply &reply);
    void Timer1Timer();
    void holdLogIns();
    void giveUp(const QString &message);

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QTimer *m_timer;
    Account m_account;
    QString m_password;
    bool m_passwordKnown = false;
    bool m_sessionPending = false;   // a session request waits for the password
    bool m_sessionInFlight = false;
    bool m_started = false;
    QString m_currentCall;
    QString m_sessionId;
    int m_sessionAge = 0;
    int m_requests = 0;
    bool m_active = false;         // the window shows calls (false once paused)
    QString m_renewedFor;          // the call whose look-up has already had its new session
    QDateTime m_noLogInBefore;     // set after a failed log-in or a renewal given up
    QHash<QString, hamqth::LookupReply> m_replies; // calls met in this run
    QHash<QString, bool> m_inFlight;               // look-ups sent and not answered yet
};

// Messages of the HamQTH window, as the French interface shows them; the language file's
// section [Info] gives them in the interface's language.
inline constexpr const char *kSessionDownloadFailed = "Echec de récupération de la clé !";
inline constexpr const char *kSessionParseFailed = "Echec clé !";
inline constexpr const char *kLookupParseFailed = "impossible d\"afficher les infos";
inline constexpr const char *kSessionExpiredAgain =
    "HamQTH refuse la session : pas d'infos pour cet indicatif, nouvel essai dans une minute au plus tôt.";
inline constexpr const char *kServiceError = "HamQTH répond par une erreur :";
