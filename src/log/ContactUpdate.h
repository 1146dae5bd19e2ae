#pragma once

#include "log/CurrentQso.h"

#include <QString>
#include <memory>

class ProgramReference;

struct CurrentQso;

// The reference-data answers the contact window needs about a call.
class ContactLookups {
public:
    virtual ~ContactLookups() = default;
    virtual QString entity(const QString &call) = 0;                      // LookupEntity
    virtual bool dataFlag(const QString &call, const QString &column) = 0; // LookupDataFlag
    virtual QString dataState(const QString &call) = 0;                   // LookupDataState
    virtual QString stateName(const QString &dxcc, const QString &code) = 0; // LookupStateName
};

// The program's own files and callsign database. The database stays open with its statement
// prepared between status messages (opened again when its file changes).
class ProgramContactLookups : public ContactLookups {
public:
    // Tables::Shared: the program's shared entity and state tables (the GUI thread's).
    // Tables::Own: tables of this object's own, read from the same files, for a worker thread
    // (which then must be the only one to use this object).
    enum class Tables { Shared, Own };
    explicit ProgramContactLookups(Tables tables = Tables::Shared);
    ~ProgramContactLookups() override;
    QString entity(const QString &call) override;
    bool dataFlag(const QString &call, const QString &column) override;
    QString dataState(const QString &call) override;
    QString stateName(const QString &dxcc, const QString &code) override;

private:
    struct OwnTables;
    std::unique_ptr<OwnTables> m_own; // null with the shared tables
    std::unique_ptr<ProgramReference> m_reference;
};

// The texts of the contact window's panels.
struct ContactPanels {
    QString call;
    QString mode;
    QString frequency; // megahertz ("14.074"), without the unit label
    QString dxcc;
    QString country;
    QString continent;
    QString itu;
    QString waz;
    QString codeReg;
    QString region;
    QString lotw; // "Lotw" or empty
    QString eqsl; // "Eqsl" or empty
};

// What a status message changes outside the contact window.
struct ContactEffects {
    QString call; // the DX call of the status message
    // The station transmits and does not decode: the QSO entry window takes the report sent
    // and the locator when the DX grid is one (stored form) or empty, never "RR73" or a text
    // that is no locator.
    bool fillQsoEntry = false;
    QString reportSent;
    bool setLocator = false;
    QString locator;
};

// The entity values (zones, DXCC, country, region code and name, continent) that the contact
// window shows for this call, as a QSO with it is logged: the state's zones and code for the
// United States and Hawaii, the state or department code for France and Corsica. A call without
// entity record gives empty values, never those of another station. Frequency and mode stay
// empty.
CurrentQso EntityValuesForCall(ContactLookups &lookups, const QString &call, const QString &languageCode);

// What a status message of WSJT-X says of the contact, in its own types.
struct ContactStatus {
    QString dxCall;
    quint64 frequencyHz = 0; // the dial frequency
    QString mode;            // the Tx mode
    QString report;          // the report sent
    QString dxGrid;
    bool transmitting = false;
    bool decoding = false;
};

// ContactAffiche without its window: from a status message, the entity record, the callsign
// database and the state tables, what each panel of the contact window shows and what the
// current QSO holds. Values of the entity record keep what they held when the call has none.
//
// Every look-up is done before anything changes, so a status message whose look-up fails
// leaves the panels and the current QSO as they were.
class ContactUpdate {
public:
    ContactUpdate(ContactLookups &lookups, CurrentQso &qso) : m_lookups(lookups), m_qso(qso) {}

    ContactEffects update(const ContactStatus &status, const QString &languageCode);

    const ContactPanels &panels() const { return m_panels; }
    // The DXCC number of the last call that had an entity record.
    QString currentDxcc() const { return m_dxcc; }

private:
    ContactLookups &m_lookups;
    CurrentQso &m_qso;
    ContactPanels m_panels;
    QString m_dxcc;
};
