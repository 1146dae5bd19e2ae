/*
 * Turns an HTML report template into its parts, fills the bracketed fields and reads the log's
 * rows for them. load reads the file and parse takes the page setting, drops the notes and cuts
 * the marked parts out, in that order, since each step works on the text the last one left.
 * expandReportFields can run more than once over a text, leaving deferred fields for a later pass.
 * LogReportRows keeps one query at a time on a read-only connection: start sets a range of row
 * ids, next steps through it, and the values are read in between.
 */
#include "stats/ReportTemplate.h"

#include "settings/Captions.h"
#include "settings/KelvoranError.h"
#include "settings/OperatorError.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <sqlite3.h>
#include <algorithm>
#include <atomic>

namespace {
// "The report template ... is broken: " and what is wrong, each part from the language file.
OperatorError brokenTemplate(const QString &file, const char *key, const char *english, const QStringList &args = {})
{
    // The message is built twice from the same arguments, in English and in the interface's
    // language, so the two describe the same fault.
    const OperatorError what = operatorError(QLatin1String(key), QLatin1String(english), args);
    const QString whole = QStringLiteral("The report template \"%1\" is broken: %2");
    const QString shown = Captions(QStringLiteral("Errors")).text(QStringLiteral("ReportTemplateBroken"), whole);
    return OperatorError(fillArguments(whole, {file, englishText(what)}), fillArguments(shown, {file, what.message()}));
}

// Cuts the part between <!--NAME--> and <!--/NAME--> out of text.
QString takePart(QString &text, const QString &name, const QString &file, bool *found = nullptr)
{
    const QString open = QStringLiteral("<!--%1-->").arg(name);
    const QString close = QStringLiteral("<!--/%1-->").arg(name);
    const int start = int(text.indexOf(open));
    if (found)
        *found = start >= 0;
    // A missing part is allowed and gives an empty text, but a closing marker on its own is an
    // error, as is an opening one without its end.
    if (start < 0) {
        if (text.contains(close))
            throw brokenTemplate(file, "ReportTemplateUnpaired", "%1 without %2", {close, open});
        return {};
    }
    const int end = int(text.indexOf(close, start + open.size()));
    if (end < 0)
        throw brokenTemplate(file, "ReportTemplateUnpaired", "%1 without %2", {open, close});
    const QString part = text.mid(start + open.size(), end - start - open.size());
    // The markers go along with the part. From "a<!--ROWS-->b<!--/ROWS-->c", with start 1 and end
    // 13, "b" is returned and 24 characters are removed, which leaves "ac".
    text.remove(start, end + close.size() - start);
    return part;
}

} // namespace

ReportTemplate ReportTemplate::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw operatorError(QStringLiteral("ReportTemplateUnreadable"),
                            QStringLiteral("The report template \"%1\" cannot be read: %2"), {path, f.errorString()});
    return parse(QString::fromUtf8(f.readAll()), path);
}

ReportTemplate ReportTemplate::parse(const QString &source, const QString &file)
{
    ReportTemplate t;
    t.file = file;
    QString text = source;
    if (text.trimmed().isEmpty())
        throw brokenTemplate(file, "ReportTemplateEmpty", "it is empty");
    // Without a PAGE comment the report is landscape with margins of 36 points, half an inch.
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    qreal margin = 36;
    static const QRegularExpression page(QStringLiteral("<!--PAGE([^>]*)-->"));
    if (const auto m = page.match(text); m.hasMatch()) {
        // The settings are key=value words parted by spaces: "orientation=portrait margin=20"
        // gives two. An unknown key, a value such as 20pt or a margin outside 0 to 200 stops the
        // parsing with that word in the message.
        const QStringList words = m.captured(1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            const QString key = word.section(QLatin1Char('='), 0, 0), value = word.section(QLatin1Char('='), 1);
            bool ok = true;
            if (key == QLatin1String("orientation") && value == QLatin1String("portrait"))
                orientation = QPageLayout::Portrait;
            else if (key == QLatin1String("orientation") && value == QLatin1String("landscape"))
                orientation = QPageLayout::Landscape;
            else if (key == QLatin1String("margin"))
                margin = value.toDouble(&ok);
            else
                ok = false;
            if (!ok || margin < 0 || margin > 200)
                throw brokenTemplate(file, "ReportTemplatePageSetting", "unknown page setting \"%1\"", {word});
        }
        text.remove(m.capturedStart(), m.capturedLength());
    }
    // Comments are the template's notes, never printed (their brackets are not fields).
    static const QRegularExpression comment(QStringLiteral("<!--(?!/?(ROWS|FIRSTPAGE|FOOTER)-->).*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The markers of the three parts are spared because takePart still needs them. The match must
    // be exact: "<!--ROWS-->" stays, while "<!--ROWS old-->" is a note and goes.
    text.remove(comment);
    t.layout = QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(margin, margin, margin, margin),
                           QPageLayout::Point);
    t.firstPage = takePart(text, QStringLiteral("FIRSTPAGE"), file);
    t.footer = takePart(text, QStringLiteral("FOOTER"), file);
    // Looked up only after the first page and the footer are cut out, as removing text in front of
    // it would shift the position.
    const int rowStart = int(text.indexOf(QLatin1String("<!--ROWS-->")));
    t.rows = takePart(text, QStringLiteral("ROWS"), file, &t.hasRows);
    if (t.hasRows) {
        // takePart closed the gap, so rowStart is now where the text after the rows begins.
        // "H<!--ROWS-->R<!--/ROWS-->T" gives the body "H", the rows "R" and afterRows "T".
        t.afterRows = text.mid(rowStart);
        text.truncate(rowStart);
    }
    t.body = text;
    return t;
}

// Handles two forms: [Name] is replaced by its value as escaped text, and [=A+B+3] by a sum, 18
// when A is 10 and B is 5. Text between the fields is copied unchanged.
QString expandReportFields(const QString &text, const ReportValue &value, const QString &file,
                           const QStringList &deferred)
{
    static const QRegularExpression field(QStringLiteral("\\[(=?)([A-Za-z0-9_+ ]+)\\]"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (auto it = field.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString inside = m.captured(2).trimmed();
        bool later = false;
        // One deferred term keeps the whole field back, since half a sum could not be finished by
        // the later pass.
        for (const QString &term : inside.split(QLatin1Char('+')))
            later = later || deferred.contains(term.trimmed());
        if (later) {
            out += m.captured(0);
            continue;
        }
        if (m.captured(1).isEmpty()) {
            std::optional<QString> v;
            if (name.match(inside).hasMatch())
                v = value(inside);
            // Brackets inside a value become entities, so that a later pass does not take logged
            // text for a field. A name without a value, or brackets around something that is no
            // name, stay as they were written.
            out += v ? v->toHtmlEscaped().replace(QLatin1Char('['), QLatin1String("&#91;")).replace(QLatin1Char(']'), QLatin1String("&#93;"))
                     : m.captured(0);
            continue;
        }
        qint64 sum = 0;
        for (const QString &term : inside.split(QLatin1Char('+'))) {
            const QString t = term.trimmed();
            bool numeric = false;
            qint64 n = t.toLongLong(&numeric);
            if (!numeric) {
                const std::optional<QString> v = name.match(t).hasMatch() ? value(t) : std::nullopt;
                if (v)
                    n = v->toLongLong(&numeric);
                // Unlike a plain field, a sum has to be complete: an unknown name, an empty value
                // or an empty term as in [=A+] throws.
                if (!numeric)
                    throw brokenTemplate(file, "ReportTemplateNotANumber", "\"%1\" in %2 is not a number of this report",
                                         {t, m.captured(0)});
            }
            sum += n;
        }
        out += QString::number(sum);
    }
    out += QStringView(text).mid(last);
    return out;
}

// ---- the log's rows ----

namespace {
LogConnection::Options readOnlyReport()
{
    LogConnection::Options o;
    o.readOnly = true;
    return o;
}
QString reportConnectionName()
{
    // The counter is atomic because readers are made on several threads; each gets its own name,
    // report-log-1, report-log-2 and so on.
    static std::atomic<int> serial{0};
    return QStringLiteral("report-log-%1").arg(++serial);
}
} // namespace

LogReportRows::LogReportRows(const QString &path) : m_connection(reportConnectionName(), path, readOnlyReport()) {}

LogReportRows::~LogReportRows() { finish(); }

void LogReportRows::open()
{
    // Drops a query left from an earlier use, so the same reader can be started again.
    finish();
    m_connection.open();
}

// Both ends of the range are included. No row is read yet: next() has to return true before the
// values are asked for.
void LogReportRows::start(qint64 fromId, qint64 toId)
{
    open();
    sqlite3 *db = nativeLogHandle(m_connection.database());
    // The natural order of the table is the order of its row ids: a range keeps it.
    if (sqlite3_prepare_v2(db, "SELECT *, rowid FROM adif WHERE rowid >= ?1 AND rowid <= ?2", -1, &m_query, nullptr) !=
        SQLITE_OK) {
        // The text is copied before finish(), because SQLite's message belongs to the connection
        // that is about to be closed.
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        finish();
        throw KelvoranError(error);
    }
    sqlite3_bind_int64(m_query, 1, fromId);
    sqlite3_bind_int64(m_query, 2, toId);
    m_columns.clear();
    // The row id was added as the last column and is left out of the names. For a table of 5
    // columns, m_columns holds 5 names and rowId() reads index 5.
    for (int c = 0; c + 1 < sqlite3_column_count(m_query); ++c)
        m_columns << QString::fromUtf8(sqlite3_column_name(m_query, c));
}

// Returns false at the end and also when no query is open, so a further call after the last row
// does no harm. A failed step closes the reader and throws.
bool LogReportRows::next()
{
    if (!m_query)
        return false;
    const int rc = sqlite3_step(m_query);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        sqlite3_finalize(m_query); // stepped again, it would start over
        m_query = nullptr;
        return false;
    }
    {
        const QString error = QString::fromUtf8(sqlite3_errmsg(nativeLogHandle(m_connection.database())));
        finish();
        throw KelvoranError(error);
    }
    return false;
}

std::optional<QString> LogReportRows::value(const QString &column) const
{
    // The name must match in case as well. An unknown column gives no value, whereas a NULL in a
    // known one gives an empty text.
    const int c = int(m_columns.indexOf(column));
    if (!m_query || c < 0)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_query, c)),
                             sqlite3_column_bytes(m_query, c));
}

QStringList LogReportRows::values() const
{
    QStringList out;
    if (!m_query)
        return out;
    out.reserve(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_query, c)),
                                 sqlite3_column_bytes(m_query, c));
    return out;
}

qint64 LogReportRows::rowId() const { return m_query ? sqlite3_column_int64(m_query, int(m_columns.size())) : 0; }

// For a query with one parameter and one number as its result; no row counts as a failure. It
// opens and closes the connection itself and so ends a range begun with start().
qint64 LogReportRows::single(const char *sql, qint64 bound)
{
    open();
    sqlite3 *db = nativeLogHandle(m_connection.database());
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK || sqlite3_bind_int64(q, 1, bound) != SQLITE_OK ||
        sqlite3_step(q) != SQLITE_ROW) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        // Also reached when the prepare failed and q is null, which sqlite3_finalize accepts.
        sqlite3_finalize(q);
        finish();
        throw KelvoranError(error);
    }
    const qint64 n = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    finish();
    return n;
}

// MAX is NULL for an empty table, and the bound 0 then takes its place.
qint64 LogReportRows::lastRowId() { return single("SELECT IFNULL(MAX(rowid), ?1) FROM adif", 0); }

// Row ids can have gaps, so the rows are counted: ids 1, 2 and 5 up to 5 give 3.
qint64 LogReportRows::rowCount(qint64 toId) { return single("SELECT COUNT(*) FROM adif WHERE rowid <= ?1", toId); }

void LogReportRows::finish()
{
    // The statement goes before the connection, because SQLite does not fully close a database
    // that still has open statements.
    if (m_query) {
        sqlite3_finalize(m_query);
        m_query = nullptr;
    }
    m_connection.close();
}

