/*
 * Holds the rules for the operator's macro texts: it reads and writes them in the ini file, judges
 * whether a text can go out as FT8 free text and builds the thanks text from a station's name.
 * Texts and keys go by index, so entry i of a MacroSet is stored under macroKeys()[i]. Saving
 * checks no text; unsendableReason() judges one when asked.
 */
#include "macro/MacroTexts.h"

#include "settings/AppPaths.h"
#include "settings/IniFile.h"

namespace macro {

namespace {
const QString Section = QStringLiteral("macro");
}

const QStringList &macroKeys()
{
    static const QStringList keys = [] {
        QStringList k{QStringLiteral("BRIG1"), QStringLiteral("BRIG2")};
        for (int i = 1; i <= 12; ++i)
            k << QStringLiteral("BFREE%1").arg(i);
        return k;
    }();
    return keys;
}

MacroSet loadMacros()
{
    const IniFile file(AppPaths::file(QString::fromLatin1(AppPaths::Macros)));
    MacroSet texts;
    for (int i = 0; i < MacroCount; ++i)
        texts[i] = file.readText(Section, macroKeys()[i], QString());
    return texts;
}

void saveMacros(const MacroSet &texts)
{
    IniFile file(AppPaths::file(QString::fromLatin1(AppPaths::Macros)));
    IniUpdate update(file); // one rewrite for the fourteen keys
    for (int i = 0; i < MacroCount; ++i)
        file.writeText(Section, macroKeys()[i], texts[i]);
    update.commit();
}

QString unsendableReason(const QString &text)
{
    if (text.size() > MaxFreeText)
        return QStringLiteral("MsgTooLong");
    // Capitals are used for the test alone, the caller's text stays as it is. An empty text
    // passes.
    for (QChar c : text) {
        const char16_t u = c.toUpper().unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' ' || u == u'+' || u == u'-'
                        || u == u'.' || u == u'/' || u == u'?';
        if (!ok)
            return QStringLiteral("MsgBadChars");
    }
    return {};
}

QString tuNameText(const QString &nameCaption)
{
    if (nameCaption == QLatin1String("Callsign not found"))
        return QStringLiteral("TU FB QSO 73");
    const QString name = nameCaption.trimmed();
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    QString shortName;
    if (blank >= 0) {
        shortName = name.left(blank);
    } else {
        // Seven bytes of UTF-8, without splitting a letter in two.
        const QByteArray utf8 = name.toUtf8();
        // "TU " and " 73" leave seven of the 13 characters. Six two-byte letters make 12 bytes:
        // byte 7 continues the fourth letter, so the cut moves back to 6 and three letters remain.
        qsizetype end = qMin<qsizetype>(7, utf8.size());
        while (end > 0 && end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        shortName = QString::fromUtf8(utf8.left(end));
    }
    return QStringLiteral("TU ") + shortName + QStringLiteral(" 73");
}

} // namespace macro
