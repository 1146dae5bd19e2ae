#pragma once

#include <QStringView>

// What is wrong with a text typed as a callsign, judged by its shape alone: letters, digits and
// strokes, a call with at least one letter and one digit, with a prefix and a suffix around it
// if any (F4XYZ, K1ABC/P, EA8/DL1ABC, 3DA0XYZ, 4U1ITU, VP2V/K1ABC/MM). Spaces around the text do
// not count; letter case does not matter.
enum class CallsignFault {
    None,
    Empty,
    Spaces,          // a space inside
    Characters,      // something other than letters, digits and "/"
    NoLetterOrDigit, // no letter, or no digit, at all
    Shape,           // empty or too many parts between strokes, no part holding the call, too long
};

// The longest callsign the log's CALL column holds.
inline constexpr int MaxCallsignLength = 15;

CallsignFault CheckCallsignShape(QStringView text);
