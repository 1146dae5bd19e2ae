#pragma once

#include <QString>
#include <QtGlobal>

// The band of a frequency text in megahertz ("14.074" gives "20m"); the empty band when the
// whole-megahertz part is not one of the twelve band keys.
QString BandFromFrequency(const QString &frequency);
// The same for a frequency in hertz: the band of FormatFrequency's text of it.
QString BandFromFrequency(quint64 hertz);

// A frequency in Hz in decimal as megahertz with three decimals: "14074000" gives "14.074".
QString FormatFrequency(const QString &text);
