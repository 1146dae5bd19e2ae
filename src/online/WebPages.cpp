/*
 * Stateless helpers for the spot list, the page addresses and the zoom steps. loadSpotFile() hands
 * a file's bytes to parseSpots(); the other functions work alone. Addresses are resolved by the
 * usual URL rules, so a base needs its final slash: "jt/" against /a/b/ gives /a/b/jt/, but
 * against /a/b it gives /a/jt/.
 */
#include "online/WebPages.h"

#include <QFile>
#include <QFileInfo>
#include <array>

namespace webpages {

QList<QStringList> parseSpots(const QByteArray &content)
{
    QList<QStringList> rows;
    QString text = QString::fromUtf8(content);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a^^b" and a line break give one row of three fields, the middle one empty. Empty content
    // gives no rows, while a blank line between others gives a row with one empty field.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line break ends the last line, it starts none
    for (const QString &line : lines)
        rows.append(line.split(QLatin1Char('^')));
    return rows;
}

std::optional<QList<QStringList>> loadSpotFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty list, which differs from the nullopt of a file that cannot be
    // opened.
    return parseSpots(file.readAll());
}

QUrl bandPageUrl(const QUrl &base, const QString &band)
{
    return base.resolved(QUrl(band.isEmpty() ? QStringLiteral("jt/") : band + QLatin1Char('/')));
}

QUrl helpUrl(const QString &helpBase, const QString &languageCode, const QString &programDir)
{
    if (!helpBase.isEmpty()) {
        static const QStringList served = {QStringLiteral("FR"), QStringLiteral("EN"), QStringLiteral("FI"),
                                           QStringLiteral("DE"), QStringLiteral("IT"), QStringLiteral("SP"),
                                           QStringLiteral("PT")};
        // The match is exact, capitals included; any other code gives an empty QUrl.
        if (!served.contains(languageCode))
            return {};
        return QUrl(helpBase).resolved(QUrl(QStringLiteral("help/") + languageCode + QStringLiteral("/Kelvoran.php")));
    }
    // Only plain language codes name a folder.
    bool plain = !languageCode.isEmpty();
    // A code holding dots or slashes could lead out of the help folder, so it gets the English
    // page.
    for (QChar c : languageCode)
        plain = plain && c.isLetterOrNumber() && c.unicode() < 128;
    const QString dir = programDir.endsWith(QLatin1Char('/')) ? programDir : programDir + QLatin1Char('/');
    QString page = dir + QStringLiteral("help/") + languageCode + QStringLiteral("/index.html");
    if (!plain || !QFileInfo::exists(page))
        page = dir + QStringLiteral("help/EN/index.html");
    return QUrl::fromLocalFile(page);
}

namespace {
// Must stay in ascending order: zoomIn() takes the first larger step, zoomOut() the first smaller
// one from the end.
constexpr std::array<double, 17> kSteps = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5,  1.75, 2.0, 2.5,  3.0, 4.0, 5.0};
}

double zoomIn(double factor)
{
    // The margin absorbs rounding: 1.0999999 counts as 1.1 and goes to 1.25. A factor between
    // steps, such as 1.05, goes to 1.1, or to 1.0 in zoomOut().
    for (double s : kSteps)
        if (s > factor + 1e-6)
            return s;
    return kSteps.back();
}

double zoomOut(double factor)
{
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
        if (*it < factor - 1e-6)
            return *it;
    return kSteps.front();
}

} // namespace webpages
