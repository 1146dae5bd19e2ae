#pragma once

#include "online/HamQthWire.h"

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
    QHash<QString, hamqth::LookupReply> m_replies; // calls met in this run
    QHash<QString, bool> m_inFlight;               // look-ups sent and not answered yet
};

// Messages of the HamQTH window, as the French interface shows them; the language file's
// section [Info] gives them in the interface's language.
inline constexpr const char *kSessionDownloadFailed = "Echec de récupération de la clé !";
inline constexpr const char *kSessionParseFailed = "Echec clé !";
inline constexpr const char *kLookupParseFailed = "impossible d\"afficher les infos";
