#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The spot list, the band pages and the help pages.
namespace webpages {

// The spot file: one spot per line, fields separated by "^" (empty fields count).
QList<QStringList> parseSpots(const QByteArray &content);
// Reads the file; nothing when it is missing or unreadable.
std::optional<QList<QStringList>> loadSpotFile(const QString &path);

// The band pages: the overview ("jt/") or one band ("160" .. "10").
QUrl bandPageUrl(const QUrl &base, const QString &band = {});

// The help page of a language: the help site when one is set (for the languages it serves,
// nothing for the others), otherwise the page shipped in "help/<code>/", the English one when
// the language has none.
QUrl helpUrl(const QString &helpBase, const QString &languageCode, const QString &programDir);

// Zoom steps of the web views.
double zoomIn(double factor);
double zoomOut(double factor);

} // namespace webpages
