/*
 * Splits text into fields and lines for the reference-data readers. SplitDelimited is a single
 * left-to-right scan that the two field helpers call with their own delimiter and quote, while
 * ReadTextLines loads a whole file and hands it to SplitTextLines.
 */
#include "refdata/TextFields.h"

#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QStringList SplitDelimited(const QString &text, QChar delimiter, QChar quote)
{
    QStringList fields;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isBlank = [&](qsizetype k) { return text.at(k).unicode() <= ' '; };
    while (i < n && isBlank(i))
        ++i;
    // Each pass starts on a character that is not blank and takes one field, then the blanks and
    // at most one delimiter after it. With "|" as delimiter, "a||b" therefore gives "a", an empty
    // field and "b".
    while (i < n) {
        QString field;
        if (text.at(i) == quote) {
            ++i;
            // With "|" as quote, |a||b| gives the field a|b. A quote that is not closed takes the
            // rest of the text.
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        field += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(i) && text.at(i) != delimiter)
                ++i;
            field = text.mid(start, i - start);
        }
        fields << field;
        while (i < n && isBlank(i))
            ++i;
        // A space delimiter has already been consumed with the blanks, so runs of spaces add no
        // empty fields.
        if (i < n && text.at(i) == delimiter && delimiter.unicode() > ' ') {
            // A delimiter at the very end still closes an empty last field.
            if (i + 1 == n)
                fields << QString();
            ++i;
            while (i < n && isBlank(i))
                ++i;
        }
    }
    return fields;
}

QStringList SplitRecord(const QString &line) { return SplitDelimited(line, QLatin1Char(' '), QLatin1Char('|')); }

QStringList SplitStateValue(const QString &value)
{
    return SplitDelimited(value, QLatin1Char('|'), QLatin1Char('"'));
}

// "a\r\n\r\nb" gives "a", an empty line and "b"; an empty text gives no lines.
QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QStringList ReadTextLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw operatorError(QStringLiteral("FileOpenWhy"), QStringLiteral("Cannot open file \"%1\": %2"), {path, file.errorString()});
    return SplitTextLines(QString::fromUtf8(file.readAll()));
}

