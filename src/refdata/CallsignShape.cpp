/*
 * Judges a typed callsign in one pass over its characters, then by the parts between its strokes,
 * and returns the first fault met. The order of the checks therefore decides what is reported: "K1
 * ?" gives Spaces, while "K? 1" gives Characters. Length counts the trimmed text with its strokes.
 */
#include "refdata/CallsignShape.h"

#include <QList>
#include <QString>
#include <algorithm>

namespace {
bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
} // namespace

CallsignFault CheckCallsignShape(QStringView text)
{
    const QStringView call = text.trimmed();
    if (call.isEmpty())
        return CallsignFault::Empty;
    bool letter = false, digit = false;
    for (const QChar c : call) {
        if (c.isSpace())
            return CallsignFault::Spaces;
        if (isAsciiLetter(c))
            letter = true;
        else if (isAsciiDigit(c))
            digit = true;
        else if (c != u'/')
            return CallsignFault::Characters;
    }
    if (!letter || !digit)
        return CallsignFault::NoLetterOrDigit;
    if (call.size() > MaxCallsignLength)
        return CallsignFault::Shape;
    // A prefix, the call and a suffix at most; the call holds a letter and a digit.
    const auto parts = call.split(u'/');
    if (parts.size() > 3)
        return CallsignFault::Shape;
    bool holdsCall = false;
    for (const QStringView part : parts) {
        // The split keeps empty parts, so "K1ABC/" and "K1//P" end here.
        if (part.isEmpty())
            return CallsignFault::Shape;
        const bool partLetter = std::any_of(part.begin(), part.end(), isAsciiLetter);
        const bool partDigit = std::any_of(part.begin(), part.end(), isAsciiDigit);
        // One part must hold both kinds by itself: "K/1" passes the letter and digit test above
        // but fails here, while "EA8/DL1ABC" passes.
        holdsCall = holdsCall || (partLetter && partDigit);
    }
    return holdsCall ? CallsignFault::None : CallsignFault::Shape;
}
