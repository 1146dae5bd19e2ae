#pragma once

#include <QString>

// Earlier imports stored WSJT-X's FT4 QSOs under ADIF's wider mode, "MFSK", their submode
// dropped. The log window offers once to call them FT4, the mode WSJT-X operators log as MFSK
// by far the most (a Q65 or FST4 QSO among them is set by hand); the question tells how many
// QSOs, the answer how many were changed.
namespace MfskCorrection {
// The rows whose mode is "MFSK" (one statement). Throws KelvoranError.
int count(const QString &logPath);
// Gives those rows the mode FT4, in one transaction; returns the rows changed. Refused, with
// KelvoranError, for a log that cannot be written (LogHealth).
int correct(const QString &logPath);
} // namespace MfskCorrection
