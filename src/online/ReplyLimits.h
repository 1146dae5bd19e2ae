#pragma once

#include <QtGlobal>

class QNetworkReply;

// The two bounds every download of the program has: a body size fitting what it fetches,
// checked while the body arrives, and a time for the whole request (connection to last byte),
// not only for silence. Beyond either, the reply is aborted; breachOf() then says which.
namespace replylimits {

enum class Breach { None, TooLarge, TooSlow };

void apply(QNetworkReply *reply, qint64 maxBytes, int totalMs);
Breach breachOf(const QNetworkReply *reply);

// Sizes fitting what each download fetches.
inline constexpr qint64 kHamQthReply = 64 * 1024;
inline constexpr qint64 kSpotList = 1024 * 1024;
inline constexpr qint64 kCountryFile = 16 * 1024 * 1024;  // about 0.1 MB today
inline constexpr qint64 kLotwList = 256 * 1024 * 1024;    // about 20 MB today
inline constexpr qint64 kLotwReport = 64 * 1024 * 1024;  // a few hundred bytes per confirmation
inline constexpr qint64 kEqslList = 64 * 1024 * 1024;     // about 3 MB today

} // namespace replylimits
