#pragma once

#include "log/LogDatabase.h"
#include "log/LogFixture.h"
#include "log/LogSchema.h"

// A small log for the award statistics: US and Hawaii with one state code in both, worked and
// confirmed ("Y", "R", "N", empty), 4-, 6- and 3-character locators, empty DXCC/CQZ/ITUZ/STATE,
// a mode and a band in the wrong case, a band outside the statistics list.
inline void writeStatsFixture(const QString &path)
{
    ensureLogDatabase(path);
    FixtureDb db(path);
    auto add = [&db](const char *call, const char *band, const char *mode, const char *dxcc, const char *state,
                     const char *cqz, const char *ituz, const char *grid, const char *qsl) {
        db.insert(qso(call, "20260101", "1200", band, mode,
                      {{"DXCC", dxcc}, {"STATE", state}, {"CQZ", cqz}, {"ITUZ", ituz}, {"GRIDSQUARE", grid},
                       {"QSL_RCVD", qsl}}));
    };
    db.exec("BEGIN");
    add("K1A", "20m", "FT8", "291", "MA", "5", "8", "FN42AB", "Y");
    add("K1B", "20m", "FT8", "291", "MA", "5", "8", "FN42", "N");
    add("KH6A", "20m", "FT8", "110", "MA", "31", "61", "", "Y");
    add("KH6B", "20m", "FT8", "110", "HI", "31", "61", "BL11", "R");
    add("F1A", "20m", "FT8", "227", "75", "14", "27", "JN0", "");
    add("X1X", "20m", "FT8", "", "", "", "", "", "Y");
    add("G1A", "20m", "ft8", "223", "", "14", "27", "IO91", "Y");
    add("G1B", "20M", "FT8", "223", "", "14", "27", "IO91", "N");
    add("W1A", "40m", "JT65", "291", "NY", "5", "8", "FN31", "Y");
    add("G1C", "60m", "FT8", "223", "", "14", "27", "IO92", "Y");
    db.exec("COMMIT");
}
