/*
 * Holds the run's colour texts, one slot per ColorKey, and fills them from the configuration. Both
 * public loaders go through load(), which leaves a readable colour in the slot whatever the file
 * contains. Texts it rejects become messages that pile up until takeProblems() collects them. A
 * slot is empty until it is loaded or set.
 */
#include "settings/ColorTexts.h"

#include "settings/Captions.h"
#include "settings/ColorText.h"
#include "settings/IniFile.h"
#include "settings/OperatorError.h"

namespace {
struct ColorKeyInfo {
    const char *name;
    const char *reset;
};

// In enum order; the first nineteen are the alert colours in the order the main window reads them.
constexpr ColorKeyInfo kKeys[ColorKeyCount] = {
    {"ECoulDecode", "$00333333"},  {"ECoulCQ", "$00009200"},     {"ECoulConnect", "$000000C1"},
    {"ECoulB4", "$00636363"},      {"ECoulDecodeText", "clWhite"}, {"ECoulCQText", "clWhite"},
    {"ECoulConnectText", "clYellow"}, {"ECoulB4Text", "clBlack"}, {"ECoulDxcc", "$0026D2E1"},
    {"ECoulDxccText", "clRed"},    {"ECoulState", "$00E14926"},  {"ECoulStateText", "clWhite"},
    {"ECoulLocator", "clRed"},     {"ECoulLocatorText", "clWhite"}, {"ECoulQSO", "$00333333"},
    {"ECoulQSOText", "clYellow"},  {"ECoulBande", "$00333333"},  {"ECoulBandeText", "clWhite"},
    {"ECoulOffText", "clBlack"},   {"ECoulContactFond", "$00333333"}, {"ECoulContactText", "$00FFA439"},
};

const QString kSection = QStringLiteral("Apparence");
} // namespace

ColorTexts &ColorTexts::instance()
{
    static ColorTexts texts;
    return texts;
}

// The enum value is the index into kKeys, so a key added to the enum needs its row at the same
// position.
QString ColorTexts::keyName(ColorKey key) { return QString::fromLatin1(kKeys[int(key)].name); }

QString ColorTexts::resetValue(ColorKey key) { return QString::fromLatin1(kKeys[int(key)].reset); }

QString ColorTexts::fileText(const IniFile &config, ColorKey key) { return config.readText(kSection, keyName(key), {}); }

void ColorTexts::load(const IniFile &config, ColorKey key)
{
    QString &held = m_texts[size_t(key)];
    // setText() stores without checking, so the held text may also be something that is no colour.
    if (!tryTextToColor(held))
        held = resetValue(key); // nothing usable held yet: the default colour
    // A missing key returns the held text, which is readable by now, so it causes no message.
    const QString text = config.readText(kSection, keyName(key), held);
    if (tryTextToColor(text)) {
        held = text;
        return;
    }
    // A colour that cannot be read would fail every tile: the held colour stays, and the
    // operator is told once what was wrong.
    m_problems << fillArguments(Captions(QStringLiteral("Errors"))
                                    .text(QStringLiteral("ColourUnreadable"),
                                          QStringLiteral("[%1] %2=%3 is not a colour; \"%4\" is used instead.")),
                                {kSection, keyName(key), text, held});
}

void ColorTexts::loadAlertColors(const IniFile &config)
{
    // Stops before ECoulContactFond, whose value is 19, and so covers 0 to 18; an enum entry
    // placed ahead of it joins the alert colours.
    for (int i = 0; i < int(ColorKey::ECoulContactFond); ++i)
        load(config, ColorKey(i));
}

void ColorTexts::loadContactColors(const IniFile &config)
{
    for (ColorKey key : {ColorKey::ECoulContactFond, ColorKey::ECoulContactText})
        load(config, key);
}

QStringList ColorTexts::takeProblems()
{
    // The swap hands over the messages and empties the member in one step, so none is reported
    // twice.
    QStringList problems;
    problems.swap(m_problems);
    return problems;
}
