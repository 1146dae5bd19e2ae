#pragma once

#include <QString>

// The heard-locators file "init/decodeloc.kvl": "CALL=LOCATOR" lines appended for stations
// heard calling CQ. A line is added only when the call is new to the file or its locator
// changed; the newest line of a call counts.

// The locator after "=" of the last line whose call equals this one (ignoring letter case),
// or the empty text. Throws KelvoranError when the file cannot be read. The caller that shows
// the QSO entry window writes a found locator into its locator field.
QString LookupHeardLocator(const QString &call);

// The line appended for a call: control characters (and "=" in the call) become U+FFFD, each
// field is cut to HeardFieldLength.
inline constexpr qsizetype HeardFieldLength = 32;
QString HeardLocatorLine(const QString &call, const QString &text);

// Appends "CALL=TEXT" (HeardLocatorLine) unless the newest line of the call already gives this
// text (ignoring letter case). The file must already exist: a missing file throws KelvoranError.
void AppendHeardLocator(const QString &call, const QString &text);

// Lays down the folder and an empty heard-locators file when either is missing (start-up, and
// before each append). Throws KelvoranError when they cannot be made.
void EnsureHeardLocatorsFile();
