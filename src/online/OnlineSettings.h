#pragma once

#include <QString>
#include <QUrl>

// Where the online windows fetch from, read from section [Online] of the configuration file at
// each call. Base addresses end with "/"; an empty help base means the pages shipped in "help/".
struct OnlineSettings {
    QUrl hamQthBase;   // HamQthBase: the XML service ("xml.php") and the spot list ("dxc_csv.php")
    QUrl hamSpotsBase; // HamSpotsBase: the band pages
    QString helpBase;  // HelpBase: a help site; empty = the shipped pages
    int timeoutMs = 10000; // TimeoutMs: a request that has not finished by then fails

    static OnlineSettings read();
};

// The defaults of the [Online] keys.
inline constexpr const char *kDefaultHamQthBase = "https://www.hamqth.com/";
inline constexpr const char *kDefaultHamSpotsBase = "https://hamspots.net/";
