#pragma once

#include "log/AnswerToMe.h"
#include "log/CurrentQso.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

struct ContactEffects;

// The QSO being entered, without its window: date, times, band, reports, locator and call,
// what "Log QSO" writes and when it may be pressed. The QSO entry window shows it and follows
// its changes.
//
// Each QSO belongs to one call. A new call starts a clean QSO (nothing of the previous station
// is kept, "Log QSO" waits for this station's own end). A QSO that has both reports but was not
// logged when another station took its place is set aside as pending: it can still be logged
// with one click, or dropped, and the later decodes of its station (its 73) go to it.
class QsoEntryState : public QObject, public AnswerTarget {
    Q_OBJECT
public:
    // The heard-locators file by default ("init/decodeloc.kvl").
    using HeardLocatorLookup = std::function<QString(const QString &call)>;

    // What the operator may correct by hand before logging.
    enum class Field { Call, Date, TimeOn, TimeOff, Band, RstSent, RstReceived, Locator };

    explicit QsoEntryState(CurrentQso &qso, HeardLocatorLookup heardLocator = {}, QObject *parent = nullptr);

    // The values shown; dateShown is "dd/mm/yyyy", the times "hhnn".
    const QsoEntry &values() const { return m_values; }
    QString dateShown() const;
    // Never without a call: a row without one is no QSO.
    bool logEnabled() const { return m_logEnabled && !m_values.call.isEmpty(); }
    // QSOs set aside, oldest first.
    const QList<QsoEntry> &pending() const { return m_pending; }
    // Those of them that are to be written as soon as the log can take them (a QSO logged in
    // WSJT-X that the log could not take), oldest first.
    const QList<QsoEntry> &awaitingLog() const { return m_awaitingLog; }

    // A new call starts a clean QSO: date, time on, band, frequency and mode now; reports,
    // locator and end time empty unless the contact already gave them for this very call. A
    // QSO with both reports that was not logged is set aside first. The same call again
    // changes nothing.
    void setCall(const QString &call);
    // A decode addressed to the operator. The decode of a pending QSO's station goes to that
    // QSO; one that only closes (73, RR73) starts no QSO; any other makes its caller the call,
    // then the third word is read.
    void answerToMe(const QString &call, const QString &third);
    // The contact window's update after each status message. A QSO without frequency takes the
    // contact's frequency, mode and band (what "Log QSO" would log). While the station transmits
    // it fills the QSO of the status message's DX call only (or the QSO when either call is
    // empty).
    void fillFromContact(const ContactEffects &effects);
    // The operator's own end time ("H man"): now, and "Log QSO" may be pressed.
    void setTimeOffNow();
    // A value corrected by hand. Typing a call into an empty window starts a QSO; in a started
    // one it only corrects the call. A date that is not "dd/mm/yyyy" is refused.
    void edit(Field field, const QString &value);
    // The QSO is cleared, call included, and "Log QSO" disabled; the current QSO forgets all but
    // its region code, frequency and mode (the rig's). Pending QSOs stay.
    void clear();

    // What "Log QSO" writes: the values, with the time off taken now when none was given, and
    // the frequency, mode and band of the contact when the QSO started without them.
    QsoEntry valuesToLog();
    // The QSO is in the log: "Log QSO" is disabled and the values cleared.
    void logged();
    // This QSO was written (perhaps after a question, while the state moved on): the current
    // QSO or the pending one it was is done.
    void written(const QsoEntry &entry);
    // A QSO with this call and band was logged elsewhere (by WSJT-X): its current or pending
    // QSO here is done. An empty band matches any.
    void loggedElsewhere(const QString &call, const QString &band);
    void dropPending(int index);
    // A QSO set aside as it is, after those already there (a QSO that was set aside already
    // stays once). WhenWritable: it is also to be written as soon as the log can take it;
    // ForOperator: it waits for the operator's "Log" or "Drop".
    enum class Retry { ForOperator, WhenWritable };
    void setAside(const QsoEntry &entry, Retry retry);

    // AnswerTarget
    QString locator() const override { return m_values.locator; }
    void setLocator(const QString &locator) override;
    void setReportReceived(const QString &report) override;
    void lookupHeardLocator(const QString &call) override;
    void setTimeOff(const QString &hhnn) override;
    void enableLogButton() override;

signals:
    void changed();

private:
    struct StatusValues {
        QString call;
        QString reportSent;
        bool setLocator = false;
        QString locator;
    };
    void applyStatus();
    void setAsideIfComplete();
    void takeContactFrequency();

    CurrentQso &m_qso;
    HeardLocatorLookup m_heardLocator;
    QsoEntry m_values;
    bool m_logEnabled = false;
    QList<QsoEntry> m_pending;
    QList<QsoEntry> m_awaitingLog; // a subset of m_pending
    StatusValues m_status; // the last status sent while transmitting
};
