#pragma once

#include "log/ContactUpdate.h"
#include "log/CurrentQso.h"
#include "log/QsoEntryState.h"
#include "wsjtx/WsjtxReceiver.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class LogConnection;
class QTimer;
struct PeerLoggedQso;

// The QSO in progress, without a window: the station WSJT-X is working (the contact), the QSO
// being entered, the QSOs set aside, and the writing of QSOs to the log ("Log QSO", a QSO set
// aside, WSJT-X's own "QSO logged"). The windows show it and ask it; what happens is said by
// signals. The application owns one; a test makes its own with fakes.
class QsoSession : public QObject, public wsjtx::StatusReceiver, public AnswerReceiver {
    Q_OBJECT
public:
    struct Sources {
        ContactLookups *lookups = nullptr;                // nullptr: the program's files
        std::function<QString()> language;                // empty: LanguageCode()
        std::function<bool()> logFromWsjtx;               // empty: the preference
        QsoEntryState::HeardLocatorLookup heardLocator;   // empty: the heard-locators file
    };

    QsoSession(); // the program's files and preferences
    explicit QsoSession(Sources sources, QObject *parent = nullptr);
    ~QsoSession() override;

    // --- The contact
    // A status message. Every look-up is done before anything changes: one that fails throws
    // to the caller (the link writes it to the UDP log) and leaves the session as it was.
    void statusReceived(const wsjtx::StatusMessage &status) override;
    void showStatus(const ContactStatus &status);
    const ContactUpdate &contact() const { return m_contact; }
    const ContactPanels &panels() const { return m_contact.panels(); }
    // The DX call of the last status message.
    QString dxCall() const { return m_contact.panels().call; }
    // The values of the QSO in progress that the log needs and no window shows.
    CurrentQso &currentQso() { return m_qso; }
    const CurrentQso &currentQso() const { return m_qso; }

    // The callbook's name for a call (the HamQTH name panel's text, and the macro caption made
    // of it). Kept only for the station now in contact: a name of another call is dropped.
    void nameLookedUp(const QString &call, const QString &name, const QString &caption);
    // The name of the station now in contact, and the macro caption; empty when none is known.
    QString contactName() const;
    QString contactNameCaption() const;

    // --- The QSO being entered
    QsoEntryState &entry() { return *m_entry; }
    const QsoEntryState &entry() const { return *m_entry; }
    // A decode addressed to the operator (the alert board's): its caller becomes the call of
    // the QSO, then the third word is read.
    void answerToMe(const QString &call, const QString &third) override;

    // --- Writing
    // The connection QSOs are written through.
    LogConnection &writingLog() { return *m_log; }
    // The log window's pending changes are committed before a QSO is written: this step runs
    // first and throws when they cannot be (nothing is written then).
    void setCommitPendingLogChanges(std::function<void()> step) { m_commitPendingLogChanges = std::move(step); }
    // "Log QSO": writes the QSO being entered, or asks first (sameDayQuestion) when the same
    // call, band and mode are in the log that day. Throws KelvoranError when the QSO cannot be
    // written; the entry keeps its values then.
    void logQso();
    // The same for the oldest QSO set aside; the error names the QSO.
    void logPending();
    void dropPending();
    // The operator's answer to sameDayQuestion: yes writes the QSO (throws as logQso).
    void answerSameDay(const QsoEntry &entry, bool yes);
    // A QSO logged in WSJT-X's own dialog: written unless the preference is off or the log
    // already holds it; its QSO here is done. One with values out of range is set aside for the
    // operator (and told in one line for the UDP window); one the log cannot take is set aside
    // and written when the log can take it. Failures are told by signals, never thrown.
    void loggedInWsjtx(const PeerLoggedQso &qso);
    // Writes the QSOs logged in WSJT-X that the log could not take, oldest first, until one
    // fails again. Runs every RetryIntervalMs while one waits, before each "QSO logged" and
    // after "Log QSO".
    void retryAwaitingLog();
    static constexpr int RetryIntervalMs = 30000;

signals:
    // The contact's panels changed (after every status message).
    void contactChanged();
    // The dial frequency and mode of the last status message (for the board).
    void dialChanged(quint64 hertz, const QString &mode);
    // The DX call of the last status message (for the macro and HamQTH windows); sent after
    // every status message, a window that follows a call asks it once.
    void dxCallChanged(const QString &call);
    // The callbook name of the station in contact changed (or went with its call).
    void contactNameChanged();
    // The QSO being entered or the QSOs set aside changed.
    void entryChanged();
    // "Log QSO" met a QSO with the same station, band and mode that day: answerSameDay says.
    void sameDayQuestion(const QsoEntry &entry);
    // A QSO was written: its line "K1ABC 20m FT8 logged" (for the log window's reload, the
    // statistics and the status bar).
    void qsoWritten(const QsoEntry &entry, const QString &line);
    // What the QSO window's status line says of a QSO that was not written as it came.
    void entryProblem(const QString &message);
    // A QSO logged in WSJT-X that the log could not take: the operator is told at once.
    void peerQsoNotWritten(const QString &message);
    // A line for the UDP window, in English as its other lines: a "QSO logged" refused.
    void udpLogLine(const QString &line);

private:
    ContactLookups &lookups();
    QString language() const;
    void logEntry(const QsoEntry &entry);
    void writeEntry(const QsoEntry &entry);

    Sources m_sources;
    std::unique_ptr<ContactLookups> m_programLookups;
    CurrentQso m_qso;
    ContactUpdate m_contact;
    std::unique_ptr<QsoEntryState> m_entry;
    std::unique_ptr<LogConnection> m_log;
    std::function<void()> m_commitPendingLogChanges;
    QTimer *m_retryTimer;
    struct Name {
        QString call;
        QString name;
        QString caption;
    } m_name;
};
