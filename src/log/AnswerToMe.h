#pragma once

#include <QString>

class Clock;

// What a decode addressed to the operator changes in the QSO entry window.
class AnswerTarget {
public:
    virtual ~AnswerTarget() = default;
    virtual QString locator() const = 0;
    virtual void setLocator(const QString &locator) = 0;
    virtual void setReportReceived(const QString &report) = 0;
    // Looks the call up in the heard-locators file; fills the locator when the call is found.
    virtual void lookupHeardLocator(const QString &call) = 0;
    virtual void setTimeOff(const QString &hhnn) = 0;
    virtual void enableLogButton() = 0;
};

// Who takes the decodes addressed to the operator (the QSO session). Failures are thrown to the
// caller (the alert board's decode, which then draws nothing).
class AnswerReceiver {
public:
    virtual ~AnswerReceiver() = default;
    // Its caller becomes the call of the QSO, then the third word is read.
    virtual void answerToMe(const QString &call, const QString &third) = 0;
};

// Reads locator, received report and 73 out of the third word of a decode addressed to the
// operator. The locator is the whole word when it is a Maidenhead locator (stored form), never
// "RR73". The time off is taken from the given clock (UTC).
void ParseAnswerToMe(const QString &third, const QString &call, AnswerTarget &target, const Clock &clock);

// True when the third word only closes a QSO (73, RR73): it names no locator and no report.
bool ClosesOnly(const QString &third);

// A report as sign and two digits: "-5" gives "-05", "7" gives "+07", "15" gives "+15".
QString FormatReport(const QString &text);
