#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

// The fields of a QSO line, in the order they are written; each is the key of [LogADIF], the
// tag and (SUBMODE excepted) the column of the log.
namespace AdifExportFields {
inline constexpr int Count = 19;
// The places in names() of the fields written differently from the log's column: MODE and
// SUBMODE both come from the log's MODE (FT4 -> MFSK and FT4).
inline constexpr int Mode = 8, Submode = 9, Dxcc = 13, Country = 14, State = 15;
const std::array<const char *, Count> &names();
} // namespace AdifExportFields

struct AdifExportResult {
    int written = 0;
    QString path;
    QString markError; // the QSOs were written but could not be marked as exported
};

// The seven header lines ("ADIF export from Kelvoran" ... "<EOH>"), each ended by a line feed.
QByteArray AdifExportHeader(const QString &versionText, const QString &timestamp);

// Writes the whole log (lastOnly false) or the QSOs not exported yet (lastOnly true), oldest
// first, to "adif/KelvoranExport.adi" beside the executable. A field is written when its key
// of [LogADIF] reads as the integer 1; SUBMODE, without its key, goes with MODE. MODE and
// SUBMODE are ADIF's for the log's mode (FT4: MFSK and FT4; no SUBMODE for FT8). COUNTRY is the English name of the entity of the row's
// DXCC (the row's own name when the entity is unknown); STATE is left out for the "-" of a QSO
// outside the entities that have states. The file is written next to the old one and renamed
// over it only when complete and flushed: a failure (missing folder, full disk) throws
// FileWriteError and leaves the previous export and the log as they were.
//
// For the last QSOs, exactly the rows written are then marked as exported, in one
// transaction; with [LogADIF] ExportQSL those whose QSL_SENT was "N" are marked as QSL sent
// too. A failure of the marking is returned in markError (the rows stay unmarked and go
// into the next export of the last QSOs).
AdifExportResult ExportADIF(bool lastOnly, const QString &logPath, const QString &outputPath);
AdifExportResult ExportADIF(bool lastOnly);
