#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The grid of a per-mode DXCC window: the lines of the DXCC list split at ";" (the first line
// is the title row), with "X" in the band column of every entity that has a confirmed QSO on
// that band and "o" where it was worked but not confirmed.
struct DxccListGrid {
    static constexpr int kColumns = 14;  // PREF, DXCC, COUNTRY, then 160 ... 2
    static constexpr int kFirstBand = 3; // column of "160"
    std::vector<QStringList> rows;       // each row has kColumns fields; row 0 holds the titles
    static inline const QString kConfirmed = QStringLiteral("X");
    static inline const QString kWorked = QStringLiteral("o");

    // Reads the list file; throws KelvoranError naming the file when it cannot be read.
    static DxccListGrid read(const QString &path);
    static DxccListGrid fromText(const QString &text);

    // Marks, for each (DXCC, BAND) pair, every list line (title row excepted) whose entity number
    // is exactly that DXCC, in the band's column, with the sign; a band the list has no column for
    // marks nothing, and a confirmed cell stays confirmed (mark the confirmed pairs, then the worked).
    void mark(const std::vector<std::pair<QString, QString>> &entityBands, const QString &sign = kConfirmed);

    // The bands of the list's columns, in their order: those of the statistics but 60 m, which
    // the list file has no column for.
    static const QStringList &bands();
    // The band column of a band of the list ("160m" -> 3), or -1.
    static int bandColumn(const QString &band);
};
