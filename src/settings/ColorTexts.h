#pragma once

#include <QString>
#include <QStringList>
#include <array>

class IniFile;

// The twenty-one colour texts held for the whole run. The main window loads the nineteen
// alert colours, the contact window its two; the preferences edit them in place.
enum class ColorKey {
    ECoulDecode, ECoulCQ, ECoulConnect, ECoulB4, ECoulDecodeText, ECoulCQText, ECoulConnectText,
    ECoulB4Text, ECoulDxcc, ECoulDxccText, ECoulState, ECoulStateText, ECoulLocator, ECoulLocatorText,
    ECoulQSO, ECoulQSOText, ECoulBande, ECoulBandeText, ECoulOffText,
    ECoulContactFond, ECoulContactText,
    Count
};

inline constexpr int ColorKeyCount = int(ColorKey::Count);

class ColorTexts {
public:
    static ColorTexts &instance();

    QString text(ColorKey key) const { return m_texts[size_t(key)]; }
    void setText(ColorKey key, const QString &text) { m_texts[size_t(key)] = text; }

    // Reads the nineteen alert colours (main window), each with the held text as default.
    // A text that names no colour keeps the held colour (the default one when none is held)
    // and is noted among the problems.
    void loadAlertColors(const IniFile &config);
    // Reads the two contact-window colours, each with the held text as default.
    void loadContactColors(const IniFile &config);
    // What was wrong with the colours read since the last call, one line each.
    QStringList takeProblems();

    static QString keyName(ColorKey key);
    static QString resetValue(ColorKey key);
    // The text the file holds for the key, empty when it holds none (nothing held is involved).
    static QString fileText(const IniFile &config, ColorKey key);

private:
    void load(const IniFile &config, ColorKey key);

    std::array<QString, ColorKeyCount> m_texts;
    QStringList m_problems;
};
