/*
 * Turns one status message into the contact window's panel texts, the values of the QSO in
 * progress and the effects handed back to the caller. The call leads to its entity record, then to
 * its flags and state in the callsign database, and for four DXCC numbers on to a state or
 * department table, whose answer replaces the record's region. ContactUpdate carries panels, QSO
 * and DXCC number over from one message to the next, while EntityValuesForCall starts from empty
 * values.
 */
#include "log/ContactUpdate.h"

#include "refdata/Band.h"
#include "refdata/ProgramReference.h"
#include "log/AnswerToMe.h"
#include "refdata/EntityRecord.h"
#include "refdata/EntityTable.h"
#include "refdata/Locator.h"
#include "refdata/StatesTable.h"
#include "refdata/TextFields.h"
#include "log/CurrentQso.h"
#include "settings/AppPaths.h"
#include "settings/KelvoranError.h"

struct ProgramContactLookups::OwnTables {
    EntityTable entities{AppPaths::file(QLatin1String(AppPaths::Prefixes)),
                         AppPaths::file(QLatin1String(AppPaths::Entities))};
    StatesTable states{AppPaths::file(QLatin1String(AppPaths::StatesUS))};
    StatesTable departments{AppPaths::file(QLatin1String(AppPaths::DeptFR))};
};

// m_own is declared before m_reference, so the tables exist when the reference receives a pointer
// to their entities, and they outlive it on destruction. Swapping the two members would break
// both. With the shared tables the reference gets a null pointer.
ProgramContactLookups::ProgramContactLookups(Tables tables)
    : m_own(tables == Tables::Own ? std::make_unique<OwnTables>() : nullptr),
      m_reference(std::make_unique<ProgramReference>(m_own ? &m_own->entities : nullptr))
{
}
// Defined here because deleting through the two unique_ptr members needs the complete types, which
// the header only declares.
ProgramContactLookups::~ProgramContactLookups() = default;

QString ProgramContactLookups::entity(const QString &call)
{
    if (!m_own)
        return LookupEntity(call);
    return EntityTable::isNonCall(call) ? QString() : m_own->entities.lookup(call);
}
// Only the exact text "Y" counts as set; an empty or different value gives false. A column other
// than lotw and eqsl throws instead of passing for an unset flag.
bool ProgramContactLookups::dataFlag(const QString &call, const QString &column)
{
    const ReferenceLookup::CallsignRow row = m_reference->callsignRow(call);
    if (column == QLatin1String("lotw"))
        return row.lotw == QLatin1String("Y");
    if (column == QLatin1String("eqsl"))
        return row.eqsl == QLatin1String("Y");
    throw KelvoranError(QStringLiteral("Callsign database has no flag \"%1\"").arg(column));
}
QString ProgramContactLookups::dataState(const QString &call) { return m_reference->callsignRow(call).state; }
QString ProgramContactLookups::stateName(const QString &dxcc, const QString &code)
{
    if (!m_own)
        return LookupStateName(dxcc, code);
    // As LookupStateName, on this object's tables.
    if (dxcc == QLatin1String("291") || dxcc == QLatin1String("110"))
        return m_own->states.value(code);
    if (dxcc == QLatin1String("227") || dxcc == QLatin1String("214"))
        return m_own->departments.value(code);
    return QString();
}

namespace {

// The country in the interface's language, as the board names it: French for FR, English for
// EN, DE and FI (the reference data has no German or Finnish names). Any other language keeps
// the name shown.
void countryFor(const EntityRecord &record, const QString &languageCode, QString &country)
{
    // A negative index means no name field for this language. The country then keeps the caller's
    // text: the previous one in update(), an empty one in EntityValuesForCall.
    if (const int name = EntityRecord::nameField(languageCode); name >= 0)
        country = record.field(name);
}

} // namespace

CurrentQso EntityValuesForCall(ContactLookups &lookups, const QString &call, const QString &languageCode)
{
    CurrentQso values;
    const EntityRecord record(lookups.entity(call));
    if (record.isEmpty())
        return values;
    values.cqZone = record.cqZone();
    values.ituZone = record.ituZone();
    values.regionCode = record.regionCode();
    values.regionName = record.regionName();
    values.dxcc = record.dxcc();
    countryFor(record, languageCode, values.country);
    values.continent = record.continent();
    const QString &dxcc = values.dxcc;
    if (dxcc == QLatin1String("291") || dxcc == QLatin1String("110")) {
        const QString state = lookups.dataState(call);
        // The parts used are 1 for the region name, 2 for the ITU zone and 3 for the CQ zone.
        // value() gives an empty text for a part that is not there, so a state without a full
        // entry empties the record's zones instead of keeping them.
        const QStringList parts = SplitStateValue(lookups.stateName(dxcc, state));
        values.ituZone = parts.value(2);
        values.cqZone = parts.value(3);
        values.regionName = parts.value(1);
        values.regionCode = state;
    } else if (dxcc == QLatin1String("227") || dxcc == QLatin1String("214")) {
        const QString state = lookups.dataState(call);
        values.regionName = lookups.stateName(dxcc, state);
        values.regionCode = state;
    }
    return values;
}

ContactEffects ContactUpdate::update(const ContactStatus &status, const QString &languageCode)
{
    const QString &call = status.dxCall;
    const QString &mode = status.mode;
    const QString &dxGrid = status.dxGrid;
    // The work is done on copies, because a look-up further down can throw and the members must
    // then still hold the previous message's values.
    ContactPanels panels = m_panels;
    CurrentQso qso = m_qso;
    QString dxcc = m_dxcc;
    ContactEffects effects;

    panels.call = call;
    effects.call = call;
    const QString megahertz = FormatFrequency(QString::number(status.frequencyHz));
    panels.frequency = megahertz;
    panels.mode = mode;

    const EntityRecord record(m_lookups.entity(call));
    if (!record.isEmpty()) {
        panels.itu = record.ituZone();
        panels.waz = record.cqZone();
        panels.codeReg = record.regionCode();
        panels.region = record.regionName();
        panels.dxcc = record.dxcc();
        dxcc = record.dxcc();
        countryFor(record, languageCode, panels.country);
        panels.continent = record.continent();
    }

    qso.mode = mode;
    qso.frequency = megahertz;
    if (!record.isEmpty()) {
        qso.cqZone = record.cqZone();
        qso.ituZone = record.ituZone();
        qso.regionCode = record.regionCode();
        qso.regionName = record.regionName();
        qso.dxcc = record.dxcc();
        countryFor(record, languageCode, qso.country);
        qso.continent = record.continent();
    }

    if (status.transmitting && !status.decoding) {
        effects.fillQsoEntry = true;
        effects.reportSent = FormatReport(status.report);
        // Only a locator is taken (an empty grid empties the locator); "RR73" signs off, and
        // any other text leaves the locator as it was.
        if (dxGrid.isEmpty() || (dxGrid != QLatin1String("RR73") && IsMaidenheadLocator(dxGrid))) {
            // "RR73" has the shape of a four-character locator, two letters and two digits, so the
            // shape test alone would let it through. With "JN18" or an empty grid this flag is
            // set; with "73" it stays false and the caller has no locator to apply.
            effects.setLocator = true;
            effects.locator = CanonicalLocator(dxGrid);
        }
    }

    // An unset flag writes an empty text, so the mark of the previous call does not stay on the
    // panel.
    panels.lotw = m_lookups.dataFlag(call, QStringLiteral("lotw")) ? QStringLiteral("LoTW") : QString();
    panels.eqsl = m_lookups.dataFlag(call, QStringLiteral("eqsl")) ? QStringLiteral("eQSL") : QString();

    const QString state = m_lookups.dataState(call);
    // Tests the local number, since m_dxcc is not yet updated here. The state's values must come
    // after the record's, which they overwrite in the panels.
    if (dxcc == QLatin1String("291") || dxcc == QLatin1String("110")) {
        const QStringList parts = SplitStateValue(m_lookups.stateName(dxcc, state));
        panels.itu = parts.value(2);
        panels.waz = parts.value(3);
        panels.region = parts.value(1);
        panels.codeReg = state;
        qso.regionCode = state;
    }
    if (dxcc == QLatin1String("227") || dxcc == QLatin1String("214")) {
        panels.region = m_lookups.stateName(dxcc, state);
        panels.codeReg = state;
        qso.regionCode = state;
    }

    // Nothing after the look-ups can fail for want of data, so panels, QSO and DXCC number change
    // together.
    m_panels = panels;
    m_qso = qso;
    m_dxcc = dxcc;
    return effects;
}
