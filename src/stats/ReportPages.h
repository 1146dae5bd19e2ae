#pragma once

#include "stats/ReportTemplate.h"

#include <QSizeF>
#include <QStringList>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// A report made ready on the thread that owns the value callback (the counts): every field of
// the template is filled but the page number and, in the line template, the log's columns. What
// is left needs no callback, so that the pages can be laid out on any thread.
struct PreparedReport {
    ReportTemplate tmpl;
    QString logPath;            // the log for the line template; empty when the report has no lines
    qint64 lastRowId = 0;       // the lines printed: the log's rows when the report was prepared
    bool hasRows() const { return tmpl.hasRows && !logPath.isEmpty(); }
};

// Throws KelvoranError (a broken sum names the file, an unreadable log gives the engine's text).
PreparedReport prepareReport(const ReportTemplate &tmpl, const ReportValue &value, const QString &logPath);

// One line of the log report: its row id and its columns (in the order of the result set).
struct ReportLine {
    qint64 id = 0;
    QStringList values;
};

// Lays the pages of a prepared report out, in points, one page at a time. Lines are placed under
// the page's headers until the next one does not fit; a line is never cut between two pages
// (a line taller than a whole page is printed alone and cut at the page's bottom). Most lines
// are drawn from the line template laid out once (the cells' places, fonts and rules); a line
// whose text would wrap, or that holds what the quick way cannot show as the rich-text engine
// would, is laid out on its own. One object per thread.
class ReportLayout {
public:
    explicit ReportLayout(const PreparedReport &report);
    ~ReportLayout();
    ReportLayout(const ReportLayout &) = delete;
    ReportLayout &operator=(const ReportLayout &) = delete;

    const PreparedReport &report() const { return m_report; }
    QSizeF paper() const; // the printable area, in points

    // A report without lines: the number of pages of its text.
    int flowPageCount();

    // The lines that go on a page, read from `rows` from its current position on: the page is
    // filled as far as it goes (`carry` holds a line read but left for the next page).
    struct PageLines {
        std::vector<ReportLine> lines;
        std::vector<qreal> heights;
        std::vector<QStringList> texts;                       // the cells' texts of a quick line
        std::vector<std::shared_ptr<class QTextDocument>> documents; // a line laid out on its own
    };
    // Returns false when no line is left (the first page is laid out all the same).
    bool fillPage(int page, LogReportRows &rows, std::optional<ReportLine> &carry, PageLines &out);

    // Paints a page with the painter in points (its origin at the printable area's corner).
    void paintPage(QPainter &painter, int page, const PageLines *lines);

private:
    struct Impl;
    PreparedReport m_report;
    std::unique_ptr<Impl> d;
};

// Writes a prepared report on a paged device (a PDF writer, a printer) with a painter begun on
// it, page after page: only one page is held at a time. `progress` is told the lines done
// (and the pages) after every page; `stop` set ends it between two pages (returns -1). Only the
// pages from `firstPage` to `lastPage` are printed. Returns the number of pages laid out.
// Throws KelvoranError.
int writeReport(QPagedPaintDevice &device, QPainter &painter, const PreparedReport &report,
                const std::function<void(qint64 lines, int pages)> &progress = {},
                const std::atomic<bool> *stop = nullptr, int firstPage = 1,
                int lastPage = std::numeric_limits<int>::max());

// Finds where every page of the log report begins: `found` is told each page's first row id
// and the number of lines before it (page 1 first). `stop` set ends it. Returns the number of
// pages. Throws KelvoranError.
int paginateReport(const PreparedReport &report,
                   const std::function<void(int page, qint64 firstRowId, qint64 linesBefore)> &found,
                   const std::atomic<bool> *stop = nullptr);

// Paints one page of a report, in points. For the log report, `firstRowId` is where the page
// begins (given by paginateReport). Throws KelvoranError.
void paintReportPage(ReportLayout &layout, QPainter &painter, int page, qint64 firstRowId);
