#pragma once

#include <QString>

// Text that came from outside (the air, another program) made safe for one line of a log, a
// line of a file or a caption: every control character (C0, DEL, C1: CR, LF, NUL, ...) and the
// line and paragraph separators U+2028 and U+2029 become U+FFFD, and the text is cut to at most
// `maxLength` UTF-16 units without splitting a surrogate pair.
QString PlainLineText(const QString &text, qsizetype maxLength);

// True when PlainLineText would change nothing but the length.
bool IsPlainLineChar(QChar c);
