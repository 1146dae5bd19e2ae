#pragma once

#include <QString>

// Writes a log that looks like an active station's: calls over every entity (a few entities
// and regulars worked often, most stations once), bands 160 m to 2 m, the three modes, about
// 30% confirmed, locators, zones, states and departments. `dataDir` is the program's data tree
// (resources/DXCC.csv and resources/contrees). Returns the number of entities used.
int generateLog(const QString &path, int qsos, const QString &dataDir, quint32 seed = 4242);
