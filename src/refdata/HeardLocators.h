#pragma once

#include <QString>

// The heard-locators file "init/decodeloc.kvl": "CALL=LOCATOR" lines appended for stations
// heard calling CQ. A line is added only when the call is new to the file or its locator
// changed; the newest line of a call counts. Only Maidenhead locators are written or read
// ("RR73" signs off and is none); a line whose value is no locator is passed over.

// The locator (stored form, "JN18" or "JN18eu") of the last line of a locator whose call
// equals this one (ignoring letter case), or the empty text. Throws KelvoranError when the file cannot be read. The caller that shows
// the QSO entry window writes a found locator into its locator field.
QString LookupHeardLocator(const QString &call);

// The line appended for a call: control characters (and "=" in the call) become U+FFFD, each
// field is cut to HeardFieldLength.
inline constexpr qsizetype HeardFieldLength = 32;
QString HeardLocatorLine(const QString &call, const QString &text);

// Appends "CALL=LOCATOR" (HeardLocatorLine, the locator in its stored form) unless the newest
// line of the call already gives this locator; a text that is no locator appends nothing. The
// file must already exist: a missing file throws KelvoranError.
void AppendHeardLocator(const QString &call, const QString &text);

// Lays down the folder and an empty heard-locators file when either is missing (start-up, and
// before each append). Throws KelvoranError when they cannot be made.
void EnsureHeardLocatorsFile();
