/*
 * Builds errors in two languages from one key: the caption found for it and the English text, both
 * filled with the same arguments.
 */
#include "settings/OperatorError.h"

#include "settings/Captions.h"

QString fillArguments(const QString &text, const QStringList &args)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1].isDigit()) {
            // Only one digit is read, so "%12" is argument 1 followed by "2".
            const int n = text[i + 1].digitValue();
            if (n >= 1 && n <= args.size()) {
                out += args[n - 1];
                ++i;
                continue;
            }
        }
        // "%0", or "%3" with two arguments, is copied as written.
        out += text[i];
    }
    return out;
}

OperatorError operatorError(const QString &key, const QString &english, const QStringList &args)
{
    const QString shown = Captions(QStringLiteral("Errors")).text(key, english);
    return OperatorError(fillArguments(english, args), fillArguments(shown, args));
}
