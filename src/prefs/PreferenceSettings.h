#pragma once

#include "refdata/CallsignShape.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <QList>
#include <QStringList>

class IniFile;

// What the preferences window edits, read from and written to the configuration file.
namespace PreferenceSettings {

struct KeyDefault {
    const char *key;
    bool reset;       // value written by "Réinitialiser"
    bool whenMissing; // value shown when the key is missing
};

inline constexpr int StartupFlagCount = 6;
inline constexpr int ExportFlagCount = 20;
inline constexpr int BandCount = 16;

// [Application] start-up flags: ConfigKey::ContactOn onwards, in the order of the General tab.
// [LogADIF] in the order of the Log tab (the last one is ExportQSL).
extern const std::array<KeyDefault, ExportFlagCount> ExportFlags;
// [Frequences] in the order they are saved: 2190 m ... 70 cm.
extern const std::array<KeyDefault, BandCount> Bands;

inline constexpr const char *LanguageCodes[] = {"FR", "EN", "DE", "FI"};
int languageIndex(const QString &code); // -1 for a code the list does not offer

struct General {
    QString callsign;
    QString locator;
    QString passwordInFile; // a password still stored in clear, read for compatibility
    std::array<bool, StartupFlagCount> startup{};
    int languageIndex = 0;  // -1: no entry selected, nothing is written
};
struct Export {
    std::array<bool, ExportFlagCount> flags{};
};
struct Frequencies {
    std::array<bool, BandCount> bands{};
    // What the statistics, the map, the log's filter and the tiles show (ShownModes).
    QStringList shownModes, shownBands;
};
struct Network {
    bool udp = true;
    QString address;
    QString port;
    bool logFromWsjtx = true; // a QSO logged in WSJT-X goes into the log
    bool forward = false;     // WSJT-X's datagrams go on to forwardPorts
    QString forwardPorts;
    bool highlight = false;   // the calls of the tiles are coloured in WSJT-X
};

// A port number of 1 to 65535 (0 too with allowZero, for "any free port"); nothing otherwise.
std::optional<quint16> parsePort(const QString &text, bool allowZero = false);
// Ports separated by commas, semicolons or spaces; what is not a port goes to `bad`.
QList<quint16> parsePortList(const QString &text, QStringList *bad = nullptr);

struct Values {
    General general;
    Export exportFlags;
    Frequencies frequencies;
    Network network;
};

General loadGeneral(const IniFile &config);
Export loadExport(const IniFile &config);
Frequencies loadFrequencies(const IniFile &config);
Network loadNetwork(const IniFile &config);
Values loadAll(const IniFile &config);

// What keeps the station's values from being saved: the callsign must have a callsign's shape,
// the locator must be a Maidenhead locator of 4 or 6 characters.
struct StationCheck {
    CallsignFault callsign = CallsignFault::None;
    bool locatorFault = false;
    bool ok() const { return callsign == CallsignFault::None && !locatorFault; }
};
StationCheck checkStation(const General &general);
// The callsign and locator as Save writes them: upper case, the locator as "AA00aa", without
// spaces around them.
QString savedCallsign(const QString &typed);
QString savedLocator(const QString &typed);

// Writes everything in the order of Save (savedCallsign, savedLocator); the password is not written here (it goes to the
// secret store) and a password found in the file is removed once the store holds it.
void save(IniFile &config, const Values &values);
void writeResetValues(IniFile &config);

} // namespace PreferenceSettings
