#pragma once

#include <QColor>
#include <QString>
#include <optional>

// Colours are kept as texts: a name of the named-colour table, or "$" and eight hexadecimal
// digits in the order 00BBGGRR (blue byte first).
QString ColorToText(const QColor &color);

// Throws KelvoranError when the text is neither a known name nor a whole number.
QColor TextToColor(const QString &text);

// The same conversion without the exception, for callers that choose their own fallback.
std::optional<QColor> tryTextToColor(const QString &text);
