/*
 * Turns a report kind into its template file and its field values, and writes the prepared result
 * as a PDF. A field's name goes to the callback made by reportValues, which answers the log report
 * from two stored strings and passes the other names to reportCountValue, where the name is taken
 * apart and the matching count is asked of TDMStats. writeReportPdf loads the template, has it
 * prepared with those values and hands it to writeReportPdfFile. That function paints through a
 * SafeFileWriter, which has to be committed last, after the painter has ended.
 */
#include "stats/ReportValues.h"

#include "settings/AppPaths.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"
#include "settings/SafeFile.h"
#include "stats/ReportPages.h"
#include "stats/ReportTemplate.h"
#include "stats/TDMStats.h"

#include <QPainter>
#include <QFileInfo>
#include <QPdfWriter>
#include <atomic>
#include <memory>

namespace {
// The order matters twice: reportInfo(int) indexes this table directly, and the first row is what
// reportInfo(ReportKind) returns when no kind matches. The size is fixed by kReportCount, so a
// missing row would still compile and leave null strings at the end.
const ReportInfo kReports[kReportCount] = {
    {ReportKind::Log, "BLOG", "Carnet de trafic", 127, "ReportLog.lrf"},
    {ReportKind::Dxcc, "BDXCC", "DXCC", 72, "ReportDxcc.lrf"},
    {ReportKind::Locator, "BLOCATOR", "Locator", 75, "ReportLocator.lrf"},
    {ReportKind::Was, "BWAS", "WAS", 72, "ReportWas.lrf"},
    {ReportKind::Waz, "BWAZ", "WAZ", 75, "ReportWaz.lrf"},
    {ReportKind::Itu, "BITU", "ITU", 75, "ReportItu.lrf"},
    {ReportKind::Qso, "BQSO", "QSO", 75, "ReportQso.lrf"},
};

// Null for the kinds without per-band counts; reportCountValue then answers nothing.
const char *prefixOf(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Dxcc: return "DxccCount";
    case ReportKind::Locator: return "LocCount";
    case ReportKind::Was: return "WasCount";
    case ReportKind::Waz: return "WazCount";
    case ReportKind::Itu: return "ItuCount";
    default: return nullptr;
    }
}
} // namespace

// The index is used unchecked and must lie between 0 and kReportCount - 1.
const ReportInfo &reportInfo(int index) { return kReports[index]; }

// An empty language code skips the lang directory. The path beside the executable is returned
// without a test, so a missing file only shows when the template is loaded.
QString reportTemplatePath(ReportKind kind, const QString &languageCode)
{
    const QString name = QLatin1String(reportInfo(kind).templateFile);
    if (!languageCode.isEmpty()) {
        const QString own = AppPaths::file(QStringLiteral("lang/") + languageCode + QLatin1Char('/') + name);
        if (QFileInfo(own).isFile())
            return own;
    }
    return AppPaths::file(name);
}

const ReportInfo &reportInfo(ReportKind kind)
{
    for (const ReportInfo &info : kReports)
        if (info.kind == kind)
            return info;
    return kReports[0];
}

// Nothing means that the name is unknown, while a count of zero is a real value and is printed as
// "0".
std::optional<int> reportCountValue(TDMStats &stats, ReportKind kind, const QString &name)
{
    if (kind == ReportKind::Qso) {
        // "NbQSO" and a key of the log's totals: NbQSOW8, NbQSOC4, NbQSODxccW65 ...
        const QString key = name.mid(5);
        if (!name.startsWith(QLatin1String("NbQSO")) || !StatsLists::totalKeys().contains(key))
            return std::nullopt;
        return stats.TotalQSO(key);
    }
    if (kind == ReportKind::Dxcc && name.startsWith(QLatin1String("DxccTotal"))) {
        // DxccTotalWFT8, DxccTotalCFT4 ...: the all-band totals of a mode.
        for (const QString &mode : StatsLists::modes())
            for (const QChar letter : {QLatin1Char('W'), QLatin1Char('C')})
                if (name == QLatin1String("DxccTotal") + letter + mode)
                    return stats.TotalQSO(QLatin1String("Dxcc") + letter + StatsLists::modeNumber(mode));
        return std::nullopt;
    }
    // DxccCountW160JT65 leaves "W160JT65" after the prefix: W gives flag "N", the ending gives
    // mode JT65, and the 8 - 1 - 4 = 3 characters between them give band "160m".
    const char *prefix = prefixOf(kind);
    if (!prefix || !name.startsWith(QLatin1String(prefix)))
        return std::nullopt;
    const QString rest = name.mid(int(qstrlen(prefix)));
    if (rest.isEmpty())
        return std::nullopt;
    const QChar letter = rest.front();
    if (letter != QLatin1Char('W') && letter != QLatin1Char('C'))
        return std::nullopt;
    const QString flag = letter == QLatin1Char('W') ? QStringLiteral("N") : QStringLiteral("Y");
    // An ending that matches a mode is not enough: when what stands before it is no known band,
    // the search goes on with the next mode.
    for (const QString &mode : StatsLists::modes()) {
        if (!rest.endsWith(mode))
            continue;
        const QString bandNumber = rest.mid(1, rest.size() - 1 - mode.size());
        const QString band = bandNumber + QLatin1Char('m');
        if (bandNumber.isEmpty() || !StatsLists::bands().contains(band))
            continue;
        switch (kind) {
        case ReportKind::Dxcc: return stats.DXCCCount(band, mode, flag);
        case ReportKind::Locator: return stats.StatsLoc(mode, band, flag);
        case ReportKind::Was: return stats.WASCount(mode, band, flag);
        case ReportKind::Waz: return stats.ZoneCount(QStringLiteral("CQZ"), mode, band, flag);
        case ReportKind::Itu: return stats.ZoneCount(QStringLiteral("ITUZ"), mode, band, flag);
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::function<std::optional<QString>(const QString &)> reportValues(TDMStats &stats, ReportKind kind,
                                                                    const QString &stationCall,
                                                                    const QString &stationLocator)
{
    if (kind == ReportKind::Log)
        return [stationCall, stationLocator](const QString &name) -> std::optional<QString> {
            if (name == QLatin1String("Indicatif"))
                return stationCall;
            if (name == QLatin1String("Locator"))
                return stationLocator;
            return std::nullopt;
        };
    // Holds a reference to stats, which must outlive the returned function; the log report's
    // function above keeps copies of its two strings instead.
    return [&stats, kind](const QString &name) -> std::optional<QString> {
        if (const std::optional<int> n = reportCountValue(stats, kind, name))
            return QString::number(*n);
        return std::nullopt;
    };
}

int writeReportPdf(const QString &templatePath, const std::function<std::optional<QString>(const QString &)> &values,
                   bool withLogRows, const QString &pdfPath, const QString &logPath)
{
    const PreparedReport report =
        prepareReport(ReportTemplate::load(templatePath), values, withLogRows ? logPath : QString());
    return writeReportPdfFile(report, pdfPath);
}

int writeReportPdfFile(const PreparedReport &report, const QString &pdfPath,
                       const std::function<void(qint64 lines, int pages)> &progress, const std::atomic<bool> *stop)
{
    // Written beside and put in place when whole and on disk: a stopped or failed report leaves
    // no file, and the old one stays. The PDF writer does not look at what its writes return:
    // the safe writer notices a failed one at the commit.
    SafeFileWriter file(pdfPath);
    int pages = 0;
    {
        // Layout and resolution are set before the painter begins, so that they hold from the
        // first page on. At 300 dpi a width of 770 points is about 3208 device units.
        QPdfWriter writer(&file.device());
        writer.setPageLayout(report.tmpl.layout);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Kelvoran"));
        writer.setTitle(QFileInfo(report.tmpl.file).completeBaseName());
        QPainter painter;
        if (!painter.begin(&writer))
            throw operatorError(QStringLiteral("PdfNotWritten"), QStringLiteral("The file \"%1\" cannot be written"), {pdfPath});
        // A write that failed (a full disk) ends the report at the next page: the rest would go
        // nowhere.
        std::atomic<bool> halt = stop && *stop;
        // Joins the caller's stop request and a device error in one flag, since the caller's own
        // flag can only be read here. Once set, halt stays set.
        auto watch = [&](qint64 lines, int done) {
            if ((stop && *stop) || file.device().error() != QFileDevice::NoError)
                halt = true;
            if (progress)
                progress(lines, done);
        };
        try {
            pages = writeReport(writer, painter, report, watch, &halt);
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
    }
    // A negative count with a healthy device can only be a stop; with a device error control goes
    // on to the commit, so that the failure is reported and not taken for a stop.
    if (pages < 0 && file.device().error() == QFileDevice::NoError)
        return -1; // stopped: the new file is dropped
    file.commit(); // throws when a write failed
    return pages;
}
