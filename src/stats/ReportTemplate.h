#pragma once

#include "log/LogDatabase.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPainter;
struct sqlite3_stmt;

// A report template: an HTML file beside the executable, laid out by Qt's rich-text engine in
// points (1 px = 1 pt). Fields in square brackets are filled when the report is prepared:
//   [Name]          a variable of the report (an unknown name stays as written);
//   [=A+B+12]       the sum of variables and whole numbers (each variable asked again);
//   <!--PAGE orientation=landscape margin=36-->   page set-up (A4; default landscape, 36 pt);
//   <!--ROWS--> ... <!--/ROWS-->           the log report's line, repeated for every QSO;
//   <!--FIRSTPAGE--> ... <!--/FIRSTPAGE--> printed on the first page only;
//   <!--FOOTER--> ... <!--/FOOTER-->       printed at the bottom of every page.
// The log report also knows [Page], [Date] and [Time] (of printing).
struct ReportTemplate {
    QString file;      // the path, for messages
    QString body;      // everything outside the marked parts (for the log report: before the rows)
    QString rows;      // the line template, empty when the template has none
    QString afterRows; // what closes the rows (table end)
    QString firstPage;
    QString footer;
    bool hasRows = false;
    QPageLayout layout;

    // Throws KelvoranError naming the file when it is missing, unreadable or broken.
    static ReportTemplate load(const QString &path);
    static ReportTemplate parse(const QString &text, const QString &file);
};

using ReportValue = std::function<std::optional<QString>(const QString &name)>;

// Fills the fields of a text. Values are written as plain text (HTML-escaped). A sum with an
// unknown or non-numeric term throws KelvoranError naming the file.
QString expandReportFields(const QString &text, const ReportValue &value, const QString &file);

// The log's rows for the log report, read in the table's natural order through a read-only
// connection of its own (the log window's rows are left alone).
class LogReportRows {
public:
    explicit LogReportRows(const QString &path = logDatabasePath());
    ~LogReportRows();
    LogReportRows(const LogReportRows &) = delete;
    LogReportRows &operator=(const LogReportRows &) = delete;

    void start();   // (again) from the first row; throws KelvoranError
    bool next();    // false after the last row; throws KelvoranError
    std::optional<QString> value(const QString &column) const; // of the current row
    void finish();  // ends the read and disconnects

private:
    LogConnection m_connection;
    sqlite3_stmt *m_query = nullptr;
    QStringList m_columns;
};

// Lays a report out page by page on a paged device (a printer or a PDF writer) with a painter
// begun on it: only one page's text is held at a time. rows may be null (no line template).
// Returns the number of pages.
int paintReport(QPagedPaintDevice &device, QPainter &painter, const ReportTemplate &tmpl, const ReportValue &value,
                LogReportRows *rows);
