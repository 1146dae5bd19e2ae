#pragma once

#include <QString>

class IniFile;

// The keys of "init/Kelvoran.ini" that are read or written by name, each with its section and
// the value used when the file lacks it. Keys that come in families keep their own tables: the
// colours (ColorTexts), the window positions (WindowGeometry), the export flags and the bands
// (PreferenceSettings).
enum class ConfigKey {
    ProgName,       // [Generale] ProgName: the start of the main window's title
    Language,       // [Generale] Lang: FR, EN, DE or FI
    StationCall,    // [Station] SIndicatif: the operator's own callsign
    StationLocator, // [Station] SLocator
    HamQthPassword, // [Station] SHamQTHPass: only read, to move an old password to the secret store
    ContactOn,      // [Application] start-up windows, in the order of TFKelvoran::StartupFlag
    QsoOn,
    LogOn,
    InfoOn,
    RecapOn,
    MacroOn,
    UdpEnabled, // [Network] CBUDP: the link with WSJT-X listens
    // [Network] Adresse and Port: where the link listens for WSJT-X (see listenAddressText). A
    // loopback address (the default) listens on 127.0.0.1 and ::1 and takes datagrams from this
    // computer only; another address (0.0.0.0, ::, a local address, or a multicast group joined
    // on every interface) also takes them from other hosts. 127.0.0.1:2236 listens besides.
    UdpAddress,
    UdpPort,
    LogFromWsjtx, // [Network] LogWsjtxQso: a QSO logged in WSJT-X goes into the log
    // [UDP] ListenAddress: the listening address of earlier versions, read only when the file
    // holds no [Network] Adresse.
    UdpListenAddress,
    UdpForward,      // [Network] Forward: WSJT-X's datagrams go on to ForwardPorts
    UdpForwardPorts, // [Network] ForwardPorts: local ports, separated by commas or spaces
    UdpHighlight,    // [Network] Highlight: the calls of the tiles are coloured in WSJT-X
    // [Affichage] Modes and Bandes: the modes and bands the statistics, the map, the log's
    // filter and the tiles' band row show, separated by commas (see ShownModes).
    ShownModes,
    ShownBands,
    // [Log] MfskCorrection: the log's "MFSK" rows of earlier imports were offered their
    // correction (1), asked once.
    MfskCorrectionOffered,
    LotwReportUrl,   // [LoTW] ReportUrl: the confirmation report service
    LotwUser,        // [LoTW] User: the operator's LoTW user name (the password is in the secret store)
    LotwLastSync,    // [LoTW] LastSync: the date (UTC, YYYY-MM-DD) of the last successful download
    LotwStation,     // [LoTW] StationLocation: tqsl's station location the uploads are signed with
    LotwTqsl,        // [LoTW] Tqsl: the tqsl program, by name or path
    LotwTimeoutMs,   // [LoTW] TimeoutMs: a download not finished by then fails
    Count
};

struct ConfigEntry {
    const char *section;
    const char *key;
    const char *defaultValue; // booleans as "0" or "1"
};

const ConfigEntry &configEntry(ConfigKey key);
QString configSection(ConfigKey key);
QString configKeyName(ConfigKey key);

// The value in the file, or the entry's default when the key is missing.
QString readConfigText(const IniFile &config, ConfigKey key);
// The value in the file, or `whenMissing` for a reader with a default of its own (the reports
// print "XXXXX" for a station never configured).
QString readConfigText(const IniFile &config, ConfigKey key, const QString &whenMissing);
bool readConfigBool(const IniFile &config, ConfigKey key);
// Throw KelvoranError like the file's own writes.
void writeConfigText(IniFile &config, ConfigKey key, const QString &value);
void writeConfigBool(IniFile &config, ConfigKey key, bool value);
// Writes the entry's default.
void writeConfigDefault(IniFile &config, ConfigKey key);

// The listening address: [Network] Adresse, or [UDP] ListenAddress when the file holds only that
// one, or the default 127.0.0.1.
QString listenAddressText(const IniFile &config);

// The six start-up window flags, from ConfigKey::ContactOn.
inline ConfigKey startupFlagKey(int index) { return ConfigKey(int(ConfigKey::ContactOn) + index); }
