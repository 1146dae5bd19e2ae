#pragma once

#include <QString>
#include <QStringList>

// What the board and the contact window need to know about a call from the reference data.
class ReferenceLookup {
public:
    struct CallsignRow {
        QString state; // US state code or French department of the station
        QString lotw;  // "Y" when the station uses LoTW
        QString eqsl;  // "Y" when the station uses eQSL
    };
    virtual ~ReferenceLookup() = default;
    // The fields of the call's entity record; empty when no prefix matches the call.
    virtual QStringList entityFields(const QString &call) = 0;
    // The call's row of the callsign database; empty values when the call has none.
    virtual CallsignRow callsignRow(const QString &call) = 0;
};
