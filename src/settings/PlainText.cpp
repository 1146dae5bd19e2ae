#include "settings/PlainText.h"

bool IsPlainLineChar(QChar c)
{
    const QChar::Category category = c.category();
    return category != QChar::Other_Control && category != QChar::Separator_Line
        && category != QChar::Separator_Paragraph;
}

QString PlainLineText(const QString &text, qsizetype maxLength)
{
    if (text.isNull())
        return text;
    qsizetype length = qMin(text.size(), qMax<qsizetype>(maxLength, 0));
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate())
        --length;
    QString out = text.left(length);
    for (QChar &c : out)
        if (!IsPlainLineChar(c))
            c = QChar::ReplacementCharacter;
    return out;
}
