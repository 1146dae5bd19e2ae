#pragma once

#include "log/AnswerToMe.h"
#include "log/CurrentQso.h"

#include <QObject>
#include <QString>
#include <functional>

struct ContactEffects;

// The QSO being entered, without its window: date, times, band, reports, locator and call,
// what "Log QSO" writes and when it may be pressed. The QSO entry window shows it and follows
// its changes.
class QsoEntryState : public QObject, public AnswerTarget {
    Q_OBJECT
public:
    // The heard-locators file by default ("init/decodeloc.kvl").
    using HeardLocatorLookup = std::function<QString(const QString &call)>;

    explicit QsoEntryState(CurrentQso &qso, HeardLocatorLookup heardLocator = {}, QObject *parent = nullptr);

    // The values shown; dateShown is "dd/mm/yyyy", the times "hhnn".
    const QsoEntry &values() const { return m_values; }
    QString dateShown() const { return m_dateShown; }
    bool logEnabled() const { return m_logEnabled; }

    // A new call starts the QSO: date, time on and band now. The same call again changes nothing.
    void setCall(const QString &call);
    // A decode addressed to the operator: its caller becomes the call, then the third word is read.
    void answerToMe(const QString &call, const QString &third);
    // The contact window's update while the station transmits.
    void fillFromContact(const ContactEffects &effects);
    // The operator's own end time ("H man"): now, and "Log QSO" may be pressed.
    void setTimeOffNow();
    // Every shown value becomes empty and the current QSO forgets all but its region code; the
    // call, the export date and the state of "Log QSO" stay.
    void clear();

    // What "Log QSO" writes: the values, with the time off taken now when none was given.
    QsoEntry valuesToLog();
    // The QSO is in the log: "Log QSO" is disabled and the values cleared.
    void logged();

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
    CurrentQso &m_qso;
    HeardLocatorLookup m_heardLocator;
    QsoEntry m_values;
    QString m_dateShown;
    bool m_logEnabled = false;
};
