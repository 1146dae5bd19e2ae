#pragma once

#include <QString>

// The band of a frequency text in megahertz ("14.074" gives "20m"); the empty band when the
// whole-megahertz part is not one of the twelve band keys.
QString BandFromFrequency(const QString &frequency);
