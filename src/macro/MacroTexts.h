#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The fourteen operator-defined texts of the macro window, kept in "init/macro.ini".
namespace macro {

inline constexpr int MacroCount = 14;
using MacroSet = std::array<QString, MacroCount>;

// The keys of section [macro], in the order they are written: BRIG1, BRIG2, BFREE1..BFREE12.
const QStringList &macroKeys();

// Missing file or keys give empty texts.
MacroSet loadMacros();
// Writes the fourteen keys in order; throws KelvoranError when the file cannot be written.
void saveMacros(const MacroSet &texts);

// The longest free text FT8 sends.
inline constexpr int MaxFreeText = 13;
// Why WSJT-X could not send the text as it is, as a caption key of section [macro]:
// "MsgTooLong" (more than 13 characters) or "MsgBadChars" (a character outside FT8's free-text
// alphabet: letters, which it sends as capitals, digits, blank and + - . / ?); empty when it can.
QString unsendableReason(const QString &text);

// The text of the "TU <N> 73" button from the caption of the HamQTH name panel.
QString tuNameText(const QString &nameCaption);

} // namespace macro
