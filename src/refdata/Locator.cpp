/*
 * Checks locators by length and by the range of each character, and rewrites accepted ones in a
 * single letter case. CanonicalLocator() cuts and converts only what IsMaidenheadLocator() has
 * accepted.
 */
#include "refdata/Locator.h"

namespace {

bool inRange(QChar c, char low, char high)
{
    const char16_t u = QChar::toUpper(c.unicode());
    return u >= char16_t(low) && u <= char16_t(high);
}

bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

} // namespace

bool IsMaidenheadLocator(QStringView text)
{
    // Must come first: the tests below index the text directly.
    if (text.size() != 4 && text.size() != 6)
        return false;
    if (!inRange(text[0], 'A', 'R') || !inRange(text[1], 'A', 'R') || !isDigit(text[2]) || !isDigit(text[3]))
        return false;
    // The subsquare goes up to X, the field only to R: "JN18ex" passes, "JN18ey" and "SN18" do
    // not.
    return text.size() == 4 || (inRange(text[4], 'A', 'X') && inRange(text[5], 'A', 'X'));
}

QString CanonicalLocator(QStringView text)
{
    if (!IsMaidenheadLocator(text))
        return QString();
    QString canonical = text.left(4).toString().toUpper();
    if (text.size() == 6)
        canonical += text.mid(4).toString().toLower();
    return canonical;
}
