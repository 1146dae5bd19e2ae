/*
 * Holds the QSO being entered and the complete ones set aside until they are logged, and fills
 * them from received answers, the contact's status and the operator's edits. A new call first sets
 * a complete QSO aside; an answer goes to the QSO of its station, current or pending. The last
 * status is remembered, so it can be applied when its call is entered later. Entries leave the
 * lists once they are written, logged elsewhere or dropped, and changed() tells listeners to read
 * the state again.
 */
#include "log/QsoEntryState.h"

#include "log/ContactUpdate.h"
#include "refdata/Band.h"
#include "refdata/HeardLocators.h"
#include "refdata/Locator.h"
#include "settings/Clock.h"

#include <QDate>

#include <algorithm>

namespace {

QString timeNow() { return Clock::current().nowUtc().toUTC().toString(QStringLiteral("HHmm")); }

// A pending QSO as the reader of an answer sees it: it can always be logged.
class PendingTarget : public AnswerTarget {
public:
    // Both members are references, and the entry is an element of m_pending: use the target for
    // one parse only, while the list does not change. Its setters emit nothing; answerToMe emits
    // once after the parse.
    PendingTarget(QsoEntry &entry, const QsoEntryState::HeardLocatorLookup &heard) : m_entry(entry), m_heard(heard) {}
    QString locator() const override { return m_entry.locator; }
    void setLocator(const QString &locator) override { m_entry.locator = CanonicalLocator(locator); }
    void setReportReceived(const QString &report) override { m_entry.rstReceived = report; }
    void lookupHeardLocator(const QString &call) override
    {
        const QString found = m_heard(call);
        if (!found.isEmpty())
            m_entry.locator = found;
    }
    void setTimeOff(const QString &hhnn) override { m_entry.timeOff = hhnn; }
    void enableLogButton() override {}

private:
    QsoEntry &m_entry;
    const QsoEntryState::HeardLocatorLookup &m_heard;
};

// The identity of a QSO in all the lists, exact to the minute. Band, mode and reports are not
// compared, so an entry completed after it was set aside still matches.
bool sameQso(const QsoEntry &a, const QsoEntry &b)
{
    return a.call == b.call && a.dateExport == b.dateExport && a.timeOn == b.timeOn;
}

} // namespace

// An empty function is replaced by LookupHeardLocator, so the lookups below call m_heardLocator
// without testing it.
QsoEntryState::QsoEntryState(CurrentQso &qso, HeardLocatorLookup heardLocator, QObject *parent)
    : QObject(parent), m_qso(qso), m_heardLocator(heardLocator ? std::move(heardLocator) : LookupHeardLocator)
{
}

QString QsoEntryState::dateShown() const
{
    const QDate date = QDate::fromString(m_values.dateExport, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Call and both reports make a QSO complete; a locator is not needed. setCall overwrites an
// incomplete one without keeping it.
void QsoEntryState::setAsideIfComplete()
{
    if (m_values.call.isEmpty() || m_values.rstSent.isEmpty() || m_values.rstReceived.isEmpty())
        return;
    m_pending.append(valuesToLog());
    // What the contact gave for that station belonged to this QSO.
    if (m_status.call == m_values.call)
        m_status = {};
}

void QsoEntryState::setCall(const QString &call)
{
    // A repeated call must not restart the QSO: its time on and reports would be lost.
    if (call == m_values.call)
        return;
    // Must come before m_values is replaced below, as it copies the old QSO from there.
    setAsideIfComplete();
    QsoEntry fresh;
    fresh.call = call;
    if (!call.isEmpty()) {
        // Date and time from one instant, so a QSO started at 23:59 carries that day's date.
        const QDateTime now = Clock::current().nowUtc().toUTC();
        fresh.dateExport = now.toString(QStringLiteral("yyyyMMdd"));
        fresh.timeOn = now.toString(QStringLiteral("HHmm"));
        fresh.frequency = m_qso.frequency;
        fresh.mode = m_qso.mode;
        fresh.band = BandFromFrequency(m_qso.frequency);
    }
    m_values = fresh;
    m_logEnabled = false;
    // The status may have come before the call: if it named this station, its report and locator
    // are filled in now.
    if (!call.isEmpty() && m_status.call == call)
        applyStatus();
    emit changed();
}

void QsoEntryState::answerToMe(const QString &call, const QString &third)
{
    if (call != m_values.call) {
        // A late answer from a station set aside completes that entry and leaves the current QSO
        // alone. The first entry with the call takes it.
        for (QsoEntry &entry : m_pending) {
            if (entry.call == call) {
                PendingTarget target(entry, m_heardLocator);
                ParseAnswerToMe(third, call, target, Clock::current());
                emit changed();
                return;
            }
        }
        // The tail of a QSO already logged or cleared: not the start of a new one.
        if (ClosesOnly(third))
            return;
        // The QSO must exist before the parse, which writes its values into the current one
        // through this object.
        setCall(call);
    }
    ParseAnswerToMe(third, call, *this, Clock::current());
}

// The report sent is replaced even by an empty one, while the locator changes only when the status
// says it sets one.
void QsoEntryState::applyStatus()
{
    m_values.rstSent = m_status.reportSent;
    if (m_status.setLocator)
        m_values.locator = CanonicalLocator(m_status.locator);
}

void QsoEntryState::takeContactFrequency()
{
    // A QSO started before any status (or typed by hand) shows the band it will be logged
    // with as soon as the contact knows the frequency.
    if (m_values.call.isEmpty() || !m_values.frequency.isEmpty() || m_qso.frequency.isEmpty())
        return;
    // Only empty fields are filled: a mode or band already typed stays.
    m_values.frequency = m_qso.frequency;
    if (m_values.mode.isEmpty())
        m_values.mode = m_qso.mode;
    if (m_values.band.isEmpty())
        m_values.band = BandFromFrequency(m_values.frequency);
    emit changed();
}

void QsoEntryState::fillFromContact(const ContactEffects &effects)
{
    takeContactFrequency();
    if (!effects.fillQsoEntry)
        return;
    // Stored before the check below, so a status for another station is not lost: with K1ABC
    // entered and a status for W1AW, setCall("W1AW") applies it later.
    m_status = {effects.call, effects.reportSent, effects.setLocator, effects.locator};
    if (!effects.call.isEmpty() && !m_values.call.isEmpty() && effects.call != m_values.call)
        return; // WSJT-X works another station: this QSO keeps its values
    applyStatus();
    emit changed();
}

void QsoEntryState::setTimeOffNow()
{
    setTimeOff(timeNow());
    enableLogButton();
}

void QsoEntryState::edit(Field field, const QString &value)
{
    const QString text = value.trimmed();
    switch (field) {
    case Field::Call:
        // No date means that no QSO has started, so the call goes through setCall, which stamps
        // date and time. With a date it is a correction, K1AB to K1ABC say, and the start, reports
        // and locator stay.
        if (m_values.dateExport.isEmpty()) {
            setCall(text.toUpper());
            return;
        }
        m_values.call = text.toUpper();
        break;
    case Field::Date: {
        const QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
        if (date.isValid())
            m_values.dateExport = date.toString(QStringLiteral("yyyyMMdd"));
        break;
    }
    case Field::TimeOn:
        m_values.timeOn = text;
        break;
    case Field::TimeOff:
        m_values.timeOff = text;
        break;
    case Field::Band:
        m_values.band = text;
        break;
    case Field::RstSent:
        m_values.rstSent = text;
        break;
    case Field::RstReceived:
        m_values.rstReceived = text;
        break;
    case Field::Locator:
        // Only a locator is logged as one: anything else typed leaves the field as it was.
        if (text.isEmpty() || IsMaidenheadLocator(text))
            m_values.locator = CanonicalLocator(text);
        break;
    }
    // Emitted for a refused date or locator too; listeners then read the earlier value.
    emit changed();
}

void QsoEntryState::clear()
{
    m_values = QsoEntry();
    m_logEnabled = false;
    // Without this, entering the same call again would bring back the old report. The QSOs set
    // aside are not touched.
    m_status = {};
    // The rig stays where it was: the next QSO starts on the frequency and mode the contact
    // last gave, and shows the band it will be logged with.
    const QString frequency = m_qso.frequency, mode = m_qso.mode;
    m_qso.resetExceptRegionCode();
    m_qso.frequency = frequency;
    m_qso.mode = mode;
    emit changed();
}

QsoEntry QsoEntryState::valuesToLog()
{
    // Stored in m_values and not just in the copy, so a second call returns the same time off.
    // This also emits changed().
    if (m_values.timeOff.isEmpty())
        setTimeOff(timeNow());
    QsoEntry entry = m_values;
    if (entry.frequency.isEmpty())
        entry.frequency = m_qso.frequency;
    if (entry.mode.isEmpty())
        entry.mode = m_qso.mode;
    // Comes after the frequency is filled in, since the band is worked out from it. A band already
    // set is kept even if the frequency lies elsewhere.
    if (entry.band.isEmpty())
        entry.band = BandFromFrequency(entry.frequency);
    return entry;
}

void QsoEntryState::logged() { clear(); }

void QsoEntryState::written(const QsoEntry &entry)
{
    // The entry may be in both lists, so its wait for the log ends here whichever branch follows.
    m_awaitingLog.removeIf([&](const QsoEntry &e) { return sameQso(e, entry); });
    if (!m_values.call.isEmpty() && sameQso(m_values, entry)) {
        logged();
        return;
    }
    // When another QSO is current, the status of the station just written is forgotten, so a new
    // QSO with it starts without the old report.
    if (m_status.call == entry.call)
        m_status = {};
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (sameQso(m_pending[i], entry)) {
            m_pending.removeAt(i);
            emit changed();
            return;
        }
    }
}

void QsoEntryState::setAside(const QsoEntry &entry, Retry retry)
{
    const auto same = [&](const QsoEntry &e) { return sameQso(e, entry); };
    if (std::none_of(m_pending.cbegin(), m_pending.cend(), same))
        m_pending.append(entry);
    // m_awaitingLog holds its own copies of entries that are also in m_pending, so code that
    // removes an entry from one must remove it from the other.
    if (retry == Retry::WhenWritable && std::none_of(m_awaitingLog.cbegin(), m_awaitingLog.cend(), same))
        m_awaitingLog.append(entry);
    emit changed();
}

// An empty band on either side matches: for "20m", entries of that call on 20m or without a band
// go, and one on 40m stays.
void QsoEntryState::loggedElsewhere(const QString &call, const QString &band)
{
    const auto matches = [&](const QsoEntry &e) {
        return e.call == call && (band.isEmpty() || e.band.isEmpty() || e.band == band);
    };
    const qsizetype removed = m_pending.removeIf(matches);
    m_awaitingLog.removeIf(matches);
    if (!m_values.call.isEmpty() && matches(m_values)) {
        logged();
        return;
    }
    if (removed > 0)
        emit changed();
}

void QsoEntryState::dropPending(int index)
{
    // The index is a position in m_pending; one that no longer exists is ignored.
    if (index < 0 || index >= m_pending.size())
        return;
    const QsoEntry dropped = m_pending.takeAt(index);
    // Without this the dropped QSO would still be waiting for the log.
    m_awaitingLog.removeIf([&](const QsoEntry &e) { return sameQso(e, dropped); });
    emit changed();
}

void QsoEntryState::setLocator(const QString &locator)
{
    m_values.locator = CanonicalLocator(locator);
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
    // A station with no known locator leaves the field as it was.
    if (!found.isEmpty())
        setLocator(found);
}

void QsoEntryState::setTimeOff(const QString &hhnn)
{
    m_values.timeOff = hhnn;
    emit changed();
}

// Stays enabled until clear() or a setCall with a different call.
void QsoEntryState::enableLogButton()
{
    m_logEnabled = true;
    emit changed();
}
