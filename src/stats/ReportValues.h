#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class TDMStats;

// The seven printed reports and the variables their templates may show.
enum class ReportKind { Log, Dxcc, Locator, Was, Waz, Itu, Qso };

struct ReportInfo {
    ReportKind kind;
    const char *button;       // the button of the reports window ("BDXCC")
    const char *designCaption;
    int buttonWidth;
    const char *templateFile; // beside the executable ("ReportDxcc.lrf")
};
const ReportInfo &reportInfo(ReportKind kind);
constexpr int kReportCount = 7;
const ReportInfo &reportInfo(int index); // in button order

// The template a report is printed from: the interface language's own
// (lang/<code>/ReportLog.lrf, its texts translated) when there is one, else the one beside the
// executable (French).
QString reportTemplatePath(ReportKind kind, const QString &languageCode);

// The value callback of an award or QSO report: the variable's value, asked of the statistics
// at the moment of the request (one query per request), or nothing for a name it does not know.
// Names: prefix + "W"/"C" + band without "m" + mode (DxccCountW160JT65), the DXCC report's
// all-band totals (DxccTotalWJT65) and the QSO report's totals (NbQSO and a key of TotalQSO: NbQSOW65).
std::optional<int> reportCountValue(TDMStats &stats, ReportKind kind, const QString &name);

// The value callback of one report: the log report answers "Indicatif" and "Locator" with the
// station's call and locator; the others their counts (reportCountValue).
std::function<std::optional<QString>(const QString &)> reportValues(TDMStats &stats, ReportKind kind,
                                                                    const QString &stationCall,
                                                                    const QString &stationLocator);

// Prepares a report from its template and writes it as a PDF file, page by page. The log
// report reads the log through its own connection (logPath). Throws KelvoranError naming the
// template or the file when one cannot be used. Returns the number of pages.
int writeReportPdf(const QString &templatePath, const std::function<std::optional<QString>(const QString &)> &values,
                   bool withLogRows, const QString &pdfPath, const QString &logPath);

// Writes a prepared report (any thread) as a PDF file, page after page; `progress` and `stop` as
// for writeReport. The file is put in place only when whole. Returns the number of pages, -1
// when stopped. Throws KelvoranError.
int writeReportPdfFile(const struct PreparedReport &report, const QString &pdfPath,
                       const std::function<void(qint64 lines, int pages)> &progress = {},
                       const std::atomic<bool> *stop = nullptr);
