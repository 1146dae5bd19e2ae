#pragma once

#include "log/LogDatabase.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <optional>

class QPagedPaintDevice;
class QPainter;
struct sqlite3_stmt;

// A report template: an HTML file beside the executable, laid out by Qt's rich-text engine on
// the page's printable area (A4 landscape: 770 x 523 points, that is 1026 x 697 CSS pixels;
// lengths without a unit are CSS pixels, 1 px = 0.75 pt). Fields in square brackets are filled
// when the report is prepared:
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

// Fills the fields of a text. Values are written as plain text (HTML-escaped, brackets included,
// so that a value is never read as a field). A sum with an unknown or non-numeric term throws
// KelvoranError naming the file. A field that names one of `deferred` (alone or in a sum) is
// left as written, to be filled later.
QString expandReportFields(const QString &text, const ReportValue &value, const QString &file,
                           const QStringList &deferred = {});

// The log's rows for the log report, read in the table's natural order through a read-only
// connection of its own (the log window's rows are left alone).
class LogReportRows {
public:
    explicit LogReportRows(const QString &path = logDatabasePath());
    ~LogReportRows();
    LogReportRows(const LogReportRows &) = delete;
    LogReportRows &operator=(const LogReportRows &) = delete;

    // (Again) from the row whose id is `fromId`, or the next one, up to the row `toId`, in the
    // table's natural order; throws KelvoranError.
    void start(qint64 fromId = std::numeric_limits<qint64>::min(), qint64 toId = std::numeric_limits<qint64>::max());
    bool next();    // false after the last row; throws KelvoranError
    std::optional<QString> value(const QString &column) const; // of the current row
    QStringList values() const; // of the current row, in the order of columns()
    qint64 rowId() const;       // of the current row
    const QStringList &columns() const { return m_columns; }
    void finish();  // ends the read (no transaction stays open) and disconnects

    // The last row id of the log now, and the number of rows up to a row id; throw KelvoranError.
    qint64 lastRowId();
    qint64 rowCount(qint64 toId);

private:
    void open();
    qint64 single(const char *sql, qint64 bound);
    LogConnection m_connection;
    sqlite3_stmt *m_query = nullptr;
    QStringList m_columns;
};
