#pragma once

#include <QString>

// Text that came from outside (the air, another program) made safe for one line of a log, a
// line of a file or a caption: every control character (C0, DEL, C1: CR, LF, NUL, ...), the
// line and paragraph separators U+2028 and U+2029 and every format character (bidirectional
// overrides and isolates U+202A-U+202E, U+2066-U+2069, zero-width characters, U+FEFF, tag
// characters, ...: invisible, they reorder or hide what is shown) become U+FFFD (both halves of a
// surrogate pair), and the text is cut to at most `maxLength` UTF-16 units without splitting a
// surrogate pair. Text of printable ASCII is given back without a copy.
QString PlainLineText(const QString &text, qsizetype maxLength);

// True when PlainLineText keeps the code point as it is.
bool IsPlainLineChar(char32_t codePoint);
inline bool IsPlainLineChar(QChar c) { return IsPlainLineChar(char32_t(c.unicode())); }
