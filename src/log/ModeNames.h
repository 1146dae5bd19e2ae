#pragma once

#include <QString>

// The names of the modes in the log and in ADIF files. The log keeps the name WSJT-X
// operators use (FT8, FT4, JT65, JT9, Q65, FST4, MSK144, WSPR...); ADIF writes some of them as
// a submode of a wider mode: FT4, Q65 and FST4 are MODE MFSK with SUBMODE FT4, Q65, FST4.

// The log's name of an ADIF record's MODE and SUBMODE: the submode for the submodes of MFSK
// (MFSK/FT4 -> FT4), the mode itself for the submodes of JT65, JT9, JT4 and ISCAT (JT65/JT65B
// -> JT65), a known mode in capitals ("ft4" -> FT4); any other MODE as written.
QString LogModeFromAdif(const QString &mode, const QString &submode);

// The log's name of a mode named by WSJT-X or typed by the operator ("ft4" -> "FT4").
inline QString LogModeName(const QString &mode) { return LogModeFromAdif(mode, QString()); }

// ADIF's MODE and SUBMODE for the log's name of a mode: FT4 -> MFSK + FT4, FT8 -> FT8 and no
// submode.
struct AdifModeFields {
    QString mode;
    QString submode; // empty when ADIF has no submode for it
};
AdifModeFields AdifModeOfLogMode(const QString &logMode);
