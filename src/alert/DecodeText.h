#pragma once

#include <QRegularExpression>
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

// Decides which decodes become tiles and where the next tile goes. The board builds the tile at
// the place decided and then calls tileBuilt(), so a tile that fails takes no room.
class DecodeFilter {
public:
    // The left edge of the decode's tile, or nothing when the decode gets none: with onlyCQ
    // only calls of CQ and calls to the operator's own call pass, and the transmitting station
    // must look like a callsign.
    std::optional<int> FilterDecode(const QString &first, const QString &call, bool onlyCQ,
                                    const QString &stationCall) const;
    // The tile of the last decision is on the board: the next goes to its right.
    void tileBuilt() { m_tileLeft += TileWidth; }

    int TileLeft() const { return m_tileLeft; }
    // The board was cleared: the next tile goes to the left edge.
    void resetTileLeft() { m_tileLeft = 0; }

    static constexpr int TileWidth = 124;

private:
    int m_tileLeft = 0;
};

