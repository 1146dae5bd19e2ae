/*
 * Cuts outside text to a length and replaces the characters that could break or disguise a line.
 * PlainLineText() scans for printable ASCII first and asks IsPlainLineChar() about the rest.
 */
#include "settings/PlainText.h"

namespace {
bool isPrintableAscii(char16_t c) { return c >= 0x20 && c < 0x7F; }
} // namespace

bool IsPlainLineChar(char32_t codePoint)
{
    if (codePoint >= 0x20 && codePoint < 0x7F)
        return true;
    const QChar::Category category = QChar::category(codePoint);
    return category != QChar::Other_Control && category != QChar::Other_Format
        && category != QChar::Separator_Line && category != QChar::Separator_Paragraph;
}

QString PlainLineText(const QString &text, qsizetype maxLength)
{
    if (text.isNull())
        return text;
    qsizetype length = qMin(text.size(), qMax<qsizetype>(maxLength, 0));
    // With maxLength 5 and a pair at indexes 4 and 5, the cut moves back to 4, leaving out the
    // whole pair.
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate())
        --length;
    QString out = text.left(length);
    // Decodes are nearly always printable ASCII: those are given back untouched.
    const char16_t *units = reinterpret_cast<const char16_t *>(out.utf16());
    qsizetype i = 0;
    while (i < length && isPrintableAscii(units[i]))
        ++i;
    if (i == length)
        return out;
    // data() detaches `out` from the caller's string before anything is overwritten; `units` must
    // not be used after this.
    QChar *d = out.data();
    for (; i < length; ++i) {
        const char16_t c = d[i].unicode();
        if (isPrintableAscii(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < length && d[i + 1].isLowSurrogate()) {
            if (!IsPlainLineChar(QChar::surrogateToUcs4(c, d[i + 1].unicode())))
                d[i] = d[i + 1] = QChar::ReplacementCharacter;
            // Steps over the low half, already judged with its high half.
            ++i;
        } else if (!IsPlainLineChar(char32_t(c))) {
            d[i] = QChar::ReplacementCharacter;
        }
    }
    return out;
}
