#include "log/QsoEntryState.h"

#include "log/ContactUpdate.h"
#include "refdata/Band.h"
#include "refdata/HeardLocators.h"
#include "settings/Clock.h"

namespace {
QString timeNow() { return Clock::current().nowUtc().toUTC().toString(QStringLiteral("HHmm")); }
} // namespace

QsoEntryState::QsoEntryState(CurrentQso &qso, HeardLocatorLookup heardLocator, QObject *parent)
    : QObject(parent), m_qso(qso), m_heardLocator(heardLocator ? std::move(heardLocator) : LookupHeardLocator)
{
}

void QsoEntryState::setCall(const QString &call)
{
    if (call == m_values.call)
        return;
    m_values.call = call;
    // Date and time from one instant, so a QSO started at 23:59 carries that day's date.
    const QDateTime now = Clock::current().nowUtc().toUTC();
    m_dateShown = now.toString(QStringLiteral("dd/MM/yyyy"));
    m_values.dateExport = now.toString(QStringLiteral("yyyyMMdd"));
    m_values.timeOn = now.toString(QStringLiteral("HHmm"));
    m_values.band = BandFromFrequency(m_qso.frequency);
    emit changed();
}

void QsoEntryState::answerToMe(const QString &call, const QString &third)
{
    setCall(call);
    ParseAnswerToMe(third, call, *this, Clock::current());
}

void QsoEntryState::fillFromContact(const ContactEffects &effects)
{
    if (!effects.fillQsoEntry)
        return;
    m_values.rstSent = effects.reportSent;
    if (effects.setLocator)
        m_values.locator = effects.locator;
    emit changed();
}

void QsoEntryState::setTimeOffNow()
{
    setTimeOff(timeNow());
    enableLogButton();
}

void QsoEntryState::clear()
{
    m_dateShown.clear();
    m_values.timeOn.clear();
    m_values.timeOff.clear();
    m_values.band.clear();
    m_values.rstSent.clear();
    m_values.rstReceived.clear();
    m_values.locator.clear();
    m_qso.resetExceptRegionCode();
    emit changed();
}

QsoEntry QsoEntryState::valuesToLog()
{
    if (m_values.timeOff.isEmpty())
        setTimeOff(timeNow());
    return m_values;
}

void QsoEntryState::logged()
{
    m_logEnabled = false;
    clear();
}

void QsoEntryState::setLocator(const QString &locator)
{
    m_values.locator = locator;
    emit changed();
}

void QsoEntryState::setReportReceived(const QString &report)
{
    m_values.rstReceived = report;
    emit changed();
}

void QsoEntryState::lookupHeardLocator(const QString &call)
{
    const QString found = m_heardLocator(call);
    if (!found.isEmpty())
        setLocator(found);
}

void QsoEntryState::setTimeOff(const QString &hhnn)
{
    m_values.timeOff = hhnn;
    emit changed();
}

void QsoEntryState::enableLogButton()
{
    m_logEnabled = true;
    emit changed();
}
