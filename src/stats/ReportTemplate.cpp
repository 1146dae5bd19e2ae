#include "stats/ReportTemplate.h"

#include "settings/KelvoranError.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <sqlite3.h>
#include <atomic>

namespace {
QString brokenTemplate(const QString &file, const QString &what)
{
    return QStringLiteral("The report template \"%1\" is broken: %2").arg(file, what);
}

// Cuts the part between <!--NAME--> and <!--/NAME--> out of text.
QString takePart(QString &text, const QString &name, const QString &file, bool *found = nullptr)
{
    const QString open = QStringLiteral("<!--%1-->").arg(name);
    const QString close = QStringLiteral("<!--/%1-->").arg(name);
    const int start = int(text.indexOf(open));
    if (found)
        *found = start >= 0;
    if (start < 0) {
        if (text.contains(close))
            throw KelvoranError(brokenTemplate(file, close + QStringLiteral(" without ") + open));
        return {};
    }
    const int end = int(text.indexOf(close, start + open.size()));
    if (end < 0)
        throw KelvoranError(brokenTemplate(file, open + QStringLiteral(" without ") + close));
    const QString part = text.mid(start + open.size(), end - start - open.size());
    text.remove(start, end + close.size() - start);
    return part;
}

// The document's own resolution is 72 dots per inch, so that template sizes are points.
QImage &pointDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(2835); // 72 dpi
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return image;
}

struct PageDocument {
    QTextDocument doc;
    explicit PageDocument(const QString &html, qreal width)
    {
        doc.documentLayout()->setPaintDevice(&pointDevice());
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(10);
        doc.setDefaultFont(font);
        doc.setDocumentMargin(0);
        doc.setPageSize(QSizeF(width, 1e9)); // one long page: the caller cuts it
        doc.setHtml(html);
        doc.setPageSize(QSizeF(width, doc.size().height()));
    }
    qreal height() const { return doc.size().height(); }
};
} // namespace

ReportTemplate ReportTemplate::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KelvoranError(QStringLiteral("The report template \"%1\" cannot be read: %2").arg(path, f.errorString()));
    return parse(QString::fromUtf8(f.readAll()), path);
}

ReportTemplate ReportTemplate::parse(const QString &source, const QString &file)
{
    ReportTemplate t;
    t.file = file;
    QString text = source;
    if (text.trimmed().isEmpty())
        throw KelvoranError(brokenTemplate(file, QStringLiteral("it is empty")));
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    qreal margin = 36;
    static const QRegularExpression page(QStringLiteral("<!--PAGE([^>]*)-->"));
    if (const auto m = page.match(text); m.hasMatch()) {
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
                throw KelvoranError(brokenTemplate(file, QStringLiteral("unknown page setting \"%1\"").arg(word)));
        }
        text.remove(m.capturedStart(), m.capturedLength());
    }
    // Comments are the template's notes, never printed (their brackets are not fields).
    static const QRegularExpression comment(QStringLiteral("<!--(?!/?(ROWS|FIRSTPAGE|FOOTER)-->).*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    text.remove(comment);
    t.layout = QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(margin, margin, margin, margin),
                           QPageLayout::Point);
    t.firstPage = takePart(text, QStringLiteral("FIRSTPAGE"), file);
    t.footer = takePart(text, QStringLiteral("FOOTER"), file);
    const int rowStart = int(text.indexOf(QLatin1String("<!--ROWS-->")));
    t.rows = takePart(text, QStringLiteral("ROWS"), file, &t.hasRows);
    if (t.hasRows) {
        t.afterRows = text.mid(rowStart);
        text.truncate(rowStart);
    }
    t.body = text;
    return t;
}

QString expandReportFields(const QString &text, const ReportValue &value, const QString &file)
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
        if (m.captured(1).isEmpty()) {
            std::optional<QString> v;
            if (name.match(inside).hasMatch())
                v = value(inside);
            out += v ? v->toHtmlEscaped() : m.captured(0);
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
                if (!numeric)
                    throw KelvoranError(brokenTemplate(
                        file, QStringLiteral("\"%1\" in %2 is not a number of this report").arg(t, m.captured(0))));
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
    static std::atomic<int> serial{0};
    return QStringLiteral("report-log-%1").arg(++serial);
}
} // namespace

LogReportRows::LogReportRows(const QString &path) : m_connection(reportConnectionName(), path, readOnlyReport()) {}

LogReportRows::~LogReportRows() { finish(); }

void LogReportRows::start()
{
    finish();
    m_connection.open();
    sqlite3 *db = nativeLogHandle(m_connection.database());
    if (sqlite3_prepare_v2(db, "SELECT * FROM adif", -1, &m_query, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        finish();
        throw KelvoranError(error);
    }
    m_columns.clear();
    for (int c = 0; c < sqlite3_column_count(m_query); ++c)
        m_columns << QString::fromUtf8(sqlite3_column_name(m_query, c));
}

bool LogReportRows::next()
{
    if (!m_query)
        return false;
    const int rc = sqlite3_step(m_query);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(nativeLogHandle(m_connection.database())));
        finish();
        throw KelvoranError(error);
    }
    return false;
}

std::optional<QString> LogReportRows::value(const QString &column) const
{
    const int c = int(m_columns.indexOf(column));
    if (!m_query || c < 0)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_query, c)),
                             sqlite3_column_bytes(m_query, c));
}

void LogReportRows::finish()
{
    if (m_query) {
        sqlite3_finalize(m_query);
        m_query = nullptr;
    }
    m_connection.close();
}

// ---- laying out ----

int paintReport(QPagedPaintDevice &device, QPainter &painter, const ReportTemplate &tmpl, const ReportValue &value,
                LogReportRows *rows)
{
    const QRectF paper = device.pageLayout().paintRect(QPageLayout::Point);
    const qreal width = paper.width(), height = paper.height();
    const qreal scale = device.logicalDpiX() / 72.0;
    int page = 0;
    const QDateTime now = QDateTime::currentDateTime();
    auto pageValue = [&](const QString &name) -> std::optional<QString> {
        if (name == QLatin1String("Page"))
            return QString::number(page);
        if (name == QLatin1String("Date"))
            return now.toString(QStringLiteral("dd/MM/yyyy"));
        if (name == QLatin1String("Time"))
            return now.toString(QStringLiteral("HH:mm"));
        return value(name);
    };
    auto drawAt = [&](QTextDocument &doc, qreal top, qreal clipHeight, qreal y) {
        painter.save();
        painter.scale(scale, scale);
        painter.translate(0, y - top);
        doc.drawContents(&painter, QRectF(0, top, width, clipHeight));
        painter.restore();
    };
    auto newPage = [&] {
        if (page > 0)
            device.newPage();
        ++page;
    };

    if (!tmpl.hasRows || !rows) {
        // One flowing document, cut into pages.
        const QString html = expandReportFields(tmpl.firstPage + tmpl.body, pageValue, tmpl.file);
        PageDocument doc(html, width);
        qreal top = 0;
        do {
            newPage();
            PageDocument footer(expandReportFields(tmpl.footer, pageValue, tmpl.file), width);
            const qreal room = std::max<qreal>(height - footer.height(), 36);
            drawAt(doc.doc, top, room, 0);
            if (!tmpl.footer.isEmpty())
                drawAt(footer.doc, 0, footer.height(), height - footer.height());
            top += room;
        } while (top < doc.height());
        return page;
    }

    // Each line is laid out alone, in the table of the page's column headers (the line's cells
    // carry their own widths), and stacked under the headers until the page is full: one page
    // of text at a time, whatever the size of the log.
    static const QRegularExpression styleBlock(QStringLiteral("<style[^>]*>.*?</style>"),
                                               QRegularExpression::DotMatchesEverythingOption |
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tableTag(QStringLiteral("<table[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QString styles;
    for (const auto &m : styleBlock.globalMatch(tmpl.body))
        styles += m.captured(0);
    QString openTable = QStringLiteral("<table>");
    for (const auto &m : tableTag.globalMatch(tmpl.body))
        openTable = m.captured(0);
    const QString rowStart = QStringLiteral("<html><head>") + styles + QStringLiteral("</head><body>") + openTable;
    const QString rowEnd = QStringLiteral("</table></body></html>");

    auto rowValue = [&](const QString &name) -> std::optional<QString> {
        std::optional<QString> v = rows->value(name);
        if (name == QLatin1String("QSL_SENT") && v && *v == QLatin1String("Y"))
            return QStringLiteral("O"); // a sent card prints as "O"
        return v ? v : pageValue(name);
    };
    rows->start();
    bool more = rows->next();
    std::unique_ptr<PageDocument> line;
    do {
        newPage();
        PageDocument head(expandReportFields((page == 1 ? tmpl.firstPage : QString()) + tmpl.body + tmpl.afterRows,
                                             pageValue, tmpl.file),
                          width);
        PageDocument footer(expandReportFields(tmpl.footer, pageValue, tmpl.file), width);
        const qreal room = height - (tmpl.footer.isEmpty() ? 0 : footer.height());
        drawAt(head.doc, 0, head.height(), 0);
        if (!tmpl.footer.isEmpty())
            drawAt(footer.doc, 0, footer.height(), height - footer.height());
        qreal y = head.height();
        int onPage = 0;
        while (line || more) {
            if (!line) {
                line = std::make_unique<PageDocument>(rowStart + expandReportFields(tmpl.rows, rowValue, tmpl.file) + rowEnd,
                                                      width);
                more = rows->next();
            }
            if (onPage > 0 && y + line->height() > room)
                break; // the line opens the next page
            drawAt(line->doc, 0, line->height(), y);
            y += line->height();
            ++onPage;
            line.reset();
        }
    } while (line || more);
    rows->finish();
    return page;
}
