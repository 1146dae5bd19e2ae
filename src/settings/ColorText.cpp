/*
 * Converts between QColor and the colour texts of the settings, through one table of names and a
 * packed number with blue in the high byte. Both directions use the same table, so a colour that
 * has a name is written as that name and read back unchanged. The throwing conversion wraps the
 * optional one and adds a small cache.
 */
#include "settings/ColorText.h"

#include "settings/KelvoranError.h"

#include <QHash>
#include <array>

namespace {

struct NamedColor {
    const char *name;
    quint32 bgr; // 00BBGGRR
};

constexpr std::array<NamedColor, 20> kNamedColors{{
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

quint32 toBgr(const QColor &c)
{
    // Red goes into the lowest byte and alpha is dropped.
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

QColor fromBgr(quint32 v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace

QString ColorToText(const QColor &color)
{
    const quint32 bgr = toBgr(color);
    for (const auto &named : kNamedColors)
        if (named.bgr == bgr)
            return QString::fromLatin1(named.name);
    // Red 0x12, green 0x34, blue 0x56 gives "$00563412".
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<QColor> tryTextToColor(const QString &text)
{
    const QString t = text.trimmed();
    for (const auto &named : kNamedColors)
        if (t.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return fromBgr(named.bgr);
    bool ok = false;
    qlonglong value = 0;
    // After "$" the digits are hexadecimal, otherwise decimal: "$000000C1" and "193" both give red
    // 193.
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    // Only plain 00BBGGRR values are colours; negative or larger numbers name nothing here.
    if (!ok || value < 0 || value > 0xFFFFFF)
        return std::nullopt;
    return fromBgr(quint32(value));
}

QColor TextToColor(const QString &text)
{
    // Every tile asks for the same few colour texts: the answers are kept per thread.
    thread_local QHash<QString, QColor> kept;
    // The key is the text as given, so the same name with other spacing or letter case takes its
    // own entry.
    if (const auto found = kept.constFind(text); found != kept.cend())
        return *found;
    if (auto color = tryTextToColor(text)) {
        // Emptying the whole table at 256 entries bounds its memory; texts that fail are not kept
        // and throw each time.
        if (kept.size() >= 256)
            kept.clear();
        kept.insert(text, *color);
        return *color;
    }
    throw KelvoranError(QStringLiteral("\"%1\" is not a valid colour value").arg(text));
}
