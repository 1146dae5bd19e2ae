#pragma once

#include <QString>
#include <QStringList>

#include "settings/FileStamp.h" // FileStamp, once defined here

// Text helpers shared by the reference-data files.

// Splits a text into fields: fields are separated by runs of characters up to and including
// space and by the delimiter; a field that starts with the quote character runs to the next
// single quote character, two quote characters in a row standing for one. A quote character
// inside an unquoted field is an ordinary character.
QStringList SplitDelimited(const QString &text, QChar delimiter, QChar quote);

// The fields of an entity record: whitespace-separated, "|" encloses a field with spaces.
QStringList SplitRecord(const QString &line);

// The parts of a value of the US state table: split at "|" and whitespace, '"' encloses a
// part with spaces. Part 1 is the state's name, part 2 its ITU zone, part 3 its CQ zone.
QStringList SplitStateValue(const QString &value);

// The lines of a text file as a list (CR, LF or CR LF end a line; a final line break adds no
// empty line). Throws KelvoranError when the file cannot be read.
QStringList ReadTextLines(const QString &path);
QStringList SplitTextLines(const QString &text);

