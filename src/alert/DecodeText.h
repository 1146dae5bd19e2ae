#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The words of a decode's message text, followed by one more item: the whole message text.
// Words are separated by runs of characters up to and including space; a word that begins
// with a double quote runs to the next double quote (the quotes are not part of the word).
QStringList DecodeWords(const QString &message);

// The roles of a decode: who is called (or "CQ"), the transmitting station, and the third word
// (locator, report, roger or 73; empty when the message ends at the call).
struct DecodeRoles {
    QString first;
    QString call;
    QString third;
};

// The roles chosen from a word list made by DecodeWords. After "CQ DX" (any first word followed
// by "DX") the call and third word move one item further, and so after a directed CQ's
// modifier of one to four letters ("CQ POTA", "CQ NA", "CQ TEST"). Nothing when the message holds fewer
// than two words, or when the message ends at "DX" so that it names no call at all. The third
// word is always a word of the message, never the whole-text item of the list.
std::optional<DecodeRoles> RolesFromWords(const QStringList &words);

// The mode name of a decode's mode character: "~" FT8, "+" FT4, "#" JT65, "@" JT9, ":" Q65,
// "`" FST4, "&" or "^" MSK144, "$" (alone or with its sub-mode letter) JT4; any other code gives
// the empty mode name.
QString ModeFromCode(const QString &code);

// True when the call looks like a callsign: the usual prefix-digit-suffix shape at its start,
// or two word runs joined by a slash.
bool MatchesCallsignPattern(const QString &call);

// True when the decode becomes a tile: with onlyCQ only calls of CQ and calls to the operator's
// own call pass, and the transmitting station must look like a callsign. Where the tile goes is
// the board's business (the next place after the tiles drawn since the last clearing).
bool FilterDecode(const QString &first, const QString &call, bool onlyCQ, const QString &stationCall);

