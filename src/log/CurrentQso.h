#pragma once

#include <QString>

class LogConnection;

// The values of the QSO in progress that no window of the QSO shows but the log needs. The
// session's contact fills them at every status message; its QSO being entered reads them.
struct CurrentQso {
    QString frequency; // megahertz, "14.074"
    QString mode;
    QString cqZone;
    QString ituZone;
    QString dxcc;
    QString country;
    QString regionName; // shown, never logged
    QString regionCode;
    QString continent;

    // Everything but the region code becomes empty (the QSO entry window's clearing).
    void resetExceptRegionCode();
};

// What the QSO entry window holds of a QSO when "Log QSO" is pressed.
struct QsoEntry {
    QString dateExport; // "yyyymmdd"
    QString timeOn;     // "hhnn"
    QString timeOff;
    QString call;
    QString band;
    QString rstSent;
    QString rstReceived;
    QString locator;
    // Taken from the contact when the QSO starts, so a QSO logged later keeps its own.
    QString frequency; // megahertz, "14.074"
    QString mode;
};

// The statement that writes one QSO: every value is bound as text.
inline constexpr const char *kInsertQsoStatement =
    "INSERT INTO adif (QSO_DATE,TIME_ON,TIME_OFF,CALL,BAND,FREQ,RST_SENT,RST_RCVD,MODE,GRIDSQUARE,CQZ,ITUZ,DXCC,"
    "COUNTRY,STATE,CONT,QSL_SENT,QSL_RCVD,export) VALUES (:dateqso,:timeon,:timeoff,:indicatif,:band,:frequence,"
    ":rsts,:rstr,:mode,:loc,:waz,:itu,:dxcc,:country,:region,:cont,:qsls,:qslr,:export)";

// Writes the QSO as one row in its own transaction on the given connection (connected here when
// needed) and commits it: frequency and mode of the entry, the entity values (zones, DXCC,
// country, region code, continent) of `entity`; the locator in its stored form, or empty when
// the entry's is no locator. Throws KelvoranError with the engine's text
// when the log cannot take it; nothing is written then.
void InsertQso(LogConnection &connection, const QsoEntry &entry, const CurrentQso &entity);
