#pragma once

#include <QString>
#include <QStringList>

class IniFile;

// The modes and bands the windows show: the columns and rows of the statistics, the mode
// buttons of the map and the log, the tiles' band row. The operator picks them among the
// known ones ([Affichage] Modes and Bandes); they are always shown in the known lists' order.
namespace ShownModes {
// Every mode and band the statistics count and the reports name.
const QStringList &knownModes(); // "JT65", "JT9", "FT8", "FT4"
const QStringList &knownBands(); // "160m", "80m", "60m", "40m" ... "6m", "2m"

// The known entries a setting's text names (commas or blanks between them, any case), in the
// known order; the whole known list when it names none of them.
QStringList pick(const QString &text, const QStringList &known);

QStringList modes(const IniFile &config);
QStringList bands(const IniFile &config);
// From the program's configuration file.
QStringList modes();
QStringList bands();
} // namespace ShownModes
