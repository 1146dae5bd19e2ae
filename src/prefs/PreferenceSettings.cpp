/*
 * Moves the preferences between the ini file and the Values structure. loadAll() gathers the four
 * groups, checkStation() judges the station fields, and save() writes the groups back, while
 * writeResetValues() writes defaults straight to the file. The ExportFlags and Bands tables tie an
 * array index to its key, so loading, saving and resetting agree on which flag is which. Both
 * writers open an IniUpdate before the first write and commit after the last. Colours are not part
 * of Values: save() takes them from the shared ColorTexts.
 */
#include "prefs/PreferenceSettings.h"

#include <QRegularExpression>

#include "refdata/Locator.h"
#include "settings/ColorTexts.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/ShownModes.h"

namespace PreferenceSettings {

namespace {
// These names are the sections of existing files; renaming one would leave the values stored there
// unread.
const QString kApplication = QStringLiteral("Application");
const QString kLogAdif = QStringLiteral("LogADIF");
const QString kFrequences = QStringLiteral("Frequences");
const QString kApparence = QStringLiteral("Apparence");

QString key(const char *k) { return QString::fromLatin1(k); }

// What older copies stored as the locator when none was typed.
constexpr const char *kLocatorMask = "XX##";

// Save writes the start-up flags in this order.
const std::array<int, StartupFlagCount> kSaveOrder = {0, 2, 1, 3, 4, 5};
} // namespace

// A row's position is its index in Export::flags, so reordering rows changes which flag each index
// means to the code using that array. Each row holds a key and two values: one read when the key
// is missing, one written by a reset.
const std::array<KeyDefault, ExportFlagCount> ExportFlags = {{
    {"QSO_DATE", true, true},   {"TIME_ON", true, true},   {"TIME_OFF", false, false},
    {"CALL", true, true},       {"BAND", true, true},      {"FREQ", false, false},
    {"RST_SENT", true, true},   {"RST_RCVD", true, true},  {"MODE", true, true},
    {"SUBMODE", true, true},
    {"GRIDSQUARE", false, false}, {"CQZ", false, false},   {"ITUZ", false, false},
    {"DXCC", false, false},     {"COUNTRY", false, false}, {"STATE", false, false},
    {"CONT", false, false},     {"QSL_SENT", false, false}, {"QSL_RCVD", false, false},
    {"ExportQSL", false, false},
}};

// Indexed like Frequencies::bands. CB60m is the one row whose two values differ, so a file without
// that key and a file just reset do not load alike.
const std::array<KeyDefault, BandCount> Bands = {{
    {"CB2190m", false, false}, {"CB630m", false, false}, {"CB160m", false, false},
    {"CB80m", true, true},     {"CB60m", false, true},   {"CB40m", true, true},
    {"CB30m", true, true},     {"CB20m", true, true},    {"CB17m", true, true},
    {"CB15m", true, true},     {"CB12m", true, true},    {"CB10m", true, true},
    {"CB6m", false, false},    {"CB4m", false, false},   {"CB2m", false, false},
    {"CB70cm", false, false},
}};

int languageIndex(const QString &code)
{
    // The comparison is exact. An unknown or empty code gives -1, which save() takes as "leave the
    // stored language alone".
    for (int i = 0; i < 4; ++i)
        if (code == QLatin1String(LanguageCodes[i]))
            return i;
    return -1;
}

General loadGeneral(const IniFile &config)
{
    General g;
    g.callsign = readConfigText(config, ConfigKey::StationCall);
    g.locator = readConfigText(config, ConfigKey::StationLocator);
    if (g.locator == QLatin1String(kLocatorMask))
        g.locator.clear(); // older saves wrote the field's input mask when no locator was typed
    // Read only: save() does not write the password back.
    g.passwordInFile = readConfigText(config, ConfigKey::HamQthPassword);
    for (int i = 0; i < StartupFlagCount; ++i)
        g.startup[i] = readConfigBool(config, startupFlagKey(i));
    g.languageIndex = languageIndex(readConfigText(config, ConfigKey::Language));
    return g;
}

Export loadExport(const IniFile &config)
{
    Export e;
    // A missing key takes the table's value, so a new or partial file still loads a full set of
    // flags.
    for (int i = 0; i < ExportFlagCount; ++i)
        e.flags[i] = config.readBool(kLogAdif, key(ExportFlags[i].key), ExportFlags[i].whenMissing);
    return e;
}

Frequencies loadFrequencies(const IniFile &config)
{
    Frequencies f;
    for (int i = 0; i < BandCount; ++i)
        f.bands[i] = config.readBool(kFrequences, key(Bands[i].key), Bands[i].whenMissing);
    // These two lists come from ShownModes and not from the raw text; save() writes them back
    // joined by commas.
    f.shownModes = ShownModes::modes(config);
    f.shownBands = ShownModes::bands(config);
    return f;
}

Network loadNetwork(const IniFile &config)
{
    Network n;
    n.udp = readConfigBool(config, ConfigKey::UdpEnabled);
    n.address = listenAddressText(config);
    // The port and the forward ports stay text as stored, so a faulty entry can be shown as it is;
    // parsePort() and parsePortList() turn such text into numbers.
    n.port = readConfigText(config, ConfigKey::UdpPort);
    n.logFromWsjtx = readConfigBool(config, ConfigKey::LogFromWsjtx);
    n.forward = readConfigBool(config, ConfigKey::UdpForward);
    n.forwardPorts = readConfigText(config, ConfigKey::UdpForwardPorts);
    n.highlight = readConfigBool(config, ConfigKey::UdpHighlight);
    return n;
}

std::optional<quint16> parsePort(const QString &text, bool allowZero)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    // The range is tested before the cast, which would turn 65536 into 0. Spaces around the number
    // are allowed, while "-1", "12a" and empty text fail in toUInt(). Zero passes only with
    // allowZero.
    if (!ok || value > 65535 || (value == 0 && !allowZero))
        return std::nullopt;
    return quint16(value);
}

QList<quint16> parsePortList(const QString &text, QStringList *bad)
{
    // "5000, 5001;x" gives the ports 5000 and 5001 and puts "x" in bad. Order and duplicates are
    // kept.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QList<quint16> ports;
    for (const QString &item : text.split(separators, Qt::SkipEmptyParts)) {
        if (const auto port = parsePort(item))
            ports << *port;
        else if (bad)
            *bad << item;
    }
    return ports;
}

Values loadAll(const IniFile &config)
{
    // The order here must follow the order of the members of Values.
    return {loadGeneral(config), loadExport(config), loadFrequencies(config), loadNetwork(config)};
}

StationCheck checkStation(const General &general)
{
    // This only reports. save() does not call it and writes what it is given, so a caller that
    // wants faults stopped has to check first.
    StationCheck check;
    check.callsign = CheckCallsignShape(general.callsign);
    // Trimmed as in savedLocator(), so the text judged is the text that would be saved.
    check.locatorFault = !IsMaidenheadLocator(general.locator.trimmed());
    return check;
}

QString savedCallsign(const QString &typed) { return typed.trimmed().toUpper(); }

QString savedLocator(const QString &typed)
{
    const QString locator = typed.trimmed();
    // A valid locator is stored in its canonical form; any other text is kept as typed, less the
    // outer spaces, so that it is not lost.
    return IsMaidenheadLocator(locator) ? CanonicalLocator(locator) : locator;
}

namespace {
// textOf supplies the text of each colour, which lets save() and writeResetValues() share the same
// keys, order and sections while writing different values.
void writeColors(IniFile &config, const std::function<QString(ColorKey)> &textOf)
{
    // The order of Save; the two QSO keys go under the section spelled "apparence".
    static const ColorKey order[] = {
        ColorKey::ECoulDecode, ColorKey::ECoulCQ, ColorKey::ECoulConnect, ColorKey::ECoulB4,
        ColorKey::ECoulDecodeText, ColorKey::ECoulCQText, ColorKey::ECoulConnectText, ColorKey::ECoulB4Text,
        ColorKey::ECoulOffText, ColorKey::ECoulContactFond, ColorKey::ECoulContactText, ColorKey::ECoulQSO,
        ColorKey::ECoulQSOText, ColorKey::ECoulDxcc, ColorKey::ECoulDxccText, ColorKey::ECoulState,
        ColorKey::ECoulStateText, ColorKey::ECoulLocator, ColorKey::ECoulLocatorText, ColorKey::ECoulBande,
        ColorKey::ECoulBandeText};
    for (ColorKey k : order) {
        // ECoulQSO and ECoulQSOText are the two exceptions; a key such as ECoulCQ goes under
        // kApparence.
        const bool qso = k == ColorKey::ECoulQSO || k == ColorKey::ECoulQSOText;
        config.writeText(qso ? QStringLiteral("apparence") : kApparence, ColorTexts::keyName(k), textOf(k));
    }
}
} // namespace

void save(IniFile &config, const Values &v)
{
    // One rewrite of the file for the whole Save: all of it is written, or nothing.
    IniUpdate update(config);
    // The test also protects the LanguageCodes lookup from the -1 of an unknown code. The limit 4
    // is the one used in languageIndex(), and the two must change together.
    if (v.general.languageIndex >= 0 && v.general.languageIndex < 4)
        writeConfigText(config, ConfigKey::Language, key(LanguageCodes[v.general.languageIndex]));
    // The colours come from the shared instance, so changes to them must be there before save() is
    // called.
    writeColors(config, [](ColorKey k) { return ColorTexts::instance().text(k); });
    static const std::pair<const char *, int> fixedSizes[] = {
        {"AFenAlertW", 1024}, {"AFenAlertH", 160}, {"AFenContactW", 260}, {"AFenContactH", 164},
        {"AFenLogW", 370},    {"AFenLogH", 276},   {"AFenPreferenceW", 370}, {"AFenPreferenceH", 276}};
    // These are constants, not the windows' present sizes: each Save puts the same numbers back
    // whatever the file held.
    for (const auto &[k, value] : fixedSizes)
        config.writeInt(kApplication, key(k), value);
    // The station texts are normalised on the way out, so v keeps what was typed while the file
    // gets the tidied form.
    writeConfigText(config, ConfigKey::StationCall, savedCallsign(v.general.callsign));
    writeConfigText(config, ConfigKey::StationLocator, savedLocator(v.general.locator));
    for (int i = 0; i < ExportFlagCount; ++i)
        config.writeBool(kLogAdif, key(ExportFlags[i].key), v.exportFlags.flags[i]);
    for (int i = 0; i < BandCount; ++i)
        config.writeBool(kFrequences, key(Bands[i].key), v.frequencies.bands[i]);
    // An empty list is written as empty text.
    writeConfigText(config, ConfigKey::ShownModes, v.frequencies.shownModes.join(QLatin1Char(',')));
    writeConfigText(config, ConfigKey::ShownBands, v.frequencies.shownBands.join(QLatin1Char(',')));
    // Flags 1 and 2 change places in the file only: the key and the value both use i, so each flag
    // keeps its own value.
    for (int i : kSaveOrder)
        writeConfigBool(config, startupFlagKey(i), v.general.startup[i]);
    writeConfigBool(config, ConfigKey::UdpEnabled, v.network.udp);
    // The network texts are written unchecked; an invalid port would be stored as typed.
    writeConfigText(config, ConfigKey::UdpAddress, v.network.address);
    writeConfigText(config, ConfigKey::UdpPort, v.network.port);
    writeConfigBool(config, ConfigKey::LogFromWsjtx, v.network.logFromWsjtx);
    writeConfigBool(config, ConfigKey::UdpForward, v.network.forward);
    writeConfigText(config, ConfigKey::UdpForwardPorts, v.network.forwardPorts);
    writeConfigBool(config, ConfigKey::UdpHighlight, v.network.highlight);
    // Comes after the last write, so that the single rewrite covers everything above.
    update.commit();
}

void writeResetValues(IniFile &config)
{
    // Only the file changes: loadAll() must run again before a Values shows the defaults. The
    // callsign, the locator and the fixed window sizes are not written here and keep what the file
    // holds.
    IniUpdate update(config);
    writeConfigDefault(config, ConfigKey::Language);
    // Takes the default texts and not those of the shared instance, which this call does not
    // update.
    writeColors(config, [](ColorKey k) { return ColorTexts::resetValue(k); });
    // Uses the reset value of the row, not the one for a missing key, so CB60m gets the other of
    // its two values here.
    for (const KeyDefault &band : Bands)
        config.writeBool(kFrequences, key(band.key), band.reset);
    writeConfigDefault(config, ConfigKey::ShownModes);
    writeConfigDefault(config, ConfigKey::ShownBands);
    for (int i = 0; i < StartupFlagCount; ++i)
        writeConfigDefault(config, startupFlagKey(i));
    for (const KeyDefault &flag : ExportFlags)
        config.writeBool(kLogAdif, key(flag.key), flag.reset);
    writeConfigDefault(config, ConfigKey::UdpEnabled);
    writeConfigDefault(config, ConfigKey::UdpAddress);
    writeConfigDefault(config, ConfigKey::UdpPort);
    writeConfigDefault(config, ConfigKey::LogFromWsjtx);
    writeConfigDefault(config, ConfigKey::UdpForward);
    writeConfigDefault(config, ConfigKey::UdpForwardPorts);
    writeConfigDefault(config, ConfigKey::UdpHighlight);
    update.commit();
}

} // namespace PreferenceSettings
