/*
 * Ties each ConfigKey to its section, key name and default through one table, so that callers need
 * no literal names. Readers and writers look the entry up and pass its parts to IniFile, which
 * does the parsing and saving. The enum value is the table index, so both lists must keep the same
 * order; a swapped pair would compile and read the wrong setting.
 */
#include "settings/ConfigKeys.h"

#include "settings/IniFile.h"

#include <array>

namespace {

// The one table. An empty own callsign means "not configured yet": it matches no decode, and
// the preferences show a hint in the empty field instead of a made-up call that "Sauvegarder"
// would store as the operator's.
constexpr std::array<ConfigEntry, size_t(ConfigKey::Count)> kEntries = {{
    {"Generale", "ProgName", "Kelvoran"}, // the file wins; the title is never " ver ..." alone
    {"Generale", "Lang", "FR"},
    {"Station", "SIndicatif", ""},
    {"Station", "SLocator", ""},
    {"Station", "SHamQTHPass", ""},
    {"Application", "ContactOn", "0"},
    {"Application", "QsoOn", "0"},
    {"Application", "LogOn", "0"},
    {"Application", "InfoOn", "0"},
    {"Application", "RecapOn", "0"},
    {"Application", "MacroOn", "0"},
    {"Network", "CBUDP", "1"},
    {"Network", "Adresse", "127.0.0.1"},
    {"Network", "Port", "2237"},
    {"Network", "LogWsjtxQso", "1"},
    {"UDP", "ListenAddress", "127.0.0.1"},
    {"Network", "Forward", "0"},
    {"Network", "ForwardPorts", ""},
    {"Network", "Highlight", "0"},
    {"Affichage", "Modes", "FT8,FT4,JT65,JT9"},
    {"Affichage", "Bandes", "160m,80m,60m,40m,30m,20m,17m,15m,12m,10m,6m,2m"},
    {"Log", "MfskCorrection", "0"},
    {"LoTW", "ReportUrl", "https://lotw.arrl.org/lotwuser/lotwreport.adi"},
    {"LoTW", "User", ""},
    {"LoTW", "LastSync", ""},
    {"LoTW", "StationLocation", ""},
    {"LoTW", "Tqsl", "tqsl"},
    {"LoTW", "TimeoutMs", "300000"},
}};

} // namespace

// at() checks the range, so ConfigKey::Count or a larger value throws std::out_of_range instead of
// reading past the table.
const ConfigEntry &configEntry(ConfigKey key) { return kEntries.at(size_t(key)); }
QString configSection(ConfigKey key) { return QString::fromLatin1(configEntry(key).section); }
QString configKeyName(ConfigKey key) { return QString::fromLatin1(configEntry(key).key); }

QString readConfigText(const IniFile &config, ConfigKey key)
{
    // The default stands in only for a missing key; a key present with an empty value gives the
    // empty text.
    return config.readText(configSection(key), configKeyName(key), QString::fromLatin1(configEntry(key).defaultValue));
}

QString readConfigText(const IniFile &config, ConfigKey key, const QString &whenMissing)
{
    return config.readText(configSection(key), configKeyName(key), whenMissing);
}

bool readConfigBool(const IniFile &config, ConfigKey key)
{
    // Unlike the text reader, readBool() also takes the default when the value is empty.
    return config.readBool(configSection(key), configKeyName(key), configEntry(key).defaultValue[0] == '1');
}

QString listenAddressText(const IniFile &config)
{
    const ConfigEntry &address = configEntry(ConfigKey::UdpAddress);
    const ConfigEntry &old = configEntry(ConfigKey::UdpListenAddress);
    if (!config.hasKey(QLatin1String(address.section), QLatin1String(address.key))
        && config.hasKey(QLatin1String(old.section), QLatin1String(old.key)))
        return readConfigText(config, ConfigKey::UdpListenAddress);
    return readConfigText(config, ConfigKey::UdpAddress);
}

void writeConfigText(IniFile &config, ConfigKey key, const QString &value)
{
    // Saves at once, or at the end of the group when the caller has opened an IniUpdate on this
    // file.
    config.writeText(configSection(key), configKeyName(key), value);
}

void writeConfigBool(IniFile &config, ConfigKey key, bool value)
{
    config.writeBool(configSection(key), configKeyName(key), value);
}

void writeConfigDefault(IniFile &config, ConfigKey key)
{
    const ConfigEntry &entry = configEntry(key);
    config.writeText(configSection(key), configKeyName(key), QString::fromLatin1(entry.defaultValue));
}
