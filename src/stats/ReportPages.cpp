/*
 * Turns a report template and a log into painted pages, measured in points. prepareReport fills in
 * what depends on neither page nor log line; the functions at the end then drive a ReportLayout.
 * With rows, fillPage collects the lines of a page and paintPage draws them; without rows, one
 * flowing document is cut into slices. The row template is compiled into text positions and
 * recorded shapes, so that plain lines need no document of their own, while the others get a
 * rich-text document each. fillPage must run before paintPage on the same layout, because quick
 * lines are drawn from the compiled cells.
 */
#include "stats/ReportPages.h"

#include "settings/KelvoranError.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

namespace {

// The documents' own resolution is 72 dots per inch, so that their units are points.
const QImage &pointDevice()
{
    // Static because a document's layout keeps the bare pointer it is given, so the device must
    // outlive every document. 2835 dots per metre times 0.0254 is about 72 per inch.
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(2835); // 72 dpi
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return image;
}

// Device, font, margin and width are set before the text, so that the content is laid out with its
// final measures. The zero margin puts the document's origin at the corner of the printable area.
std::shared_ptr<QTextDocument> makeDocument(const QString &html, qreal width)
{
    auto doc = std::make_shared<QTextDocument>();
    doc->documentLayout()->setPaintDevice(const_cast<QImage *>(&pointDevice()));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(10);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    doc->setTextWidth(width);
    doc->setHtml(html);
    return doc;
}

// Draws the slice of the document from `top` to `top + height` with its upper edge at y. For y 0
// and top 770 the painter moves up by 770, so the slice's first point lands at 0. drawContents
// sets a clip of its own; save and restore give the caller its clip back.
void drawDocument(QPainter &painter, QTextDocument &doc, qreal y, qreal top, qreal height, qreal width)
{
    painter.save();
    painter.translate(0, y - top);
    doc.drawContents(&painter, QRectF(0, top, width, height));
    painter.restore();
}

const QString kPage = QStringLiteral("Page");

// Records what a document draws without its text (filled rectangles, lines, outlines), to draw
// it again at little cost: the line template's rules and backgrounds, under every quick line.
class ShapeRecorder : public QPaintDevice, public QPaintEngine {
public:
    struct Shape {
        QPainterPath path;
        QPen pen;
        QBrush brush;
    };
    std::vector<Shape> shapes;
    QSize size{2000, 2000};

    // The recorder is both device and engine, so a QPainter opened on it calls the draw functions
    // below. The cast is needed because Qt declares this function const but wants a changeable
    // engine.
    QPaintEngine *paintEngine() const override { return const_cast<ShapeRecorder *>(this); }
    // At 72 dots per inch one device unit is one point, so recorded coordinates match the
    // document's. The millimetre sizes follow from that: 2000 * 25.4 / 72 gives 705.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size.width();
        case PdmHeight: return size.height();
        case PdmWidthMM: return int(size.width() * 25.4 / 72);
        case PdmHeightMM: return int(size.height() * 25.4 / 72);
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }
    // QPainter refuses to start on a device whose engine returns false here.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // The painter reports pen and brush when they change, not with each shape, so the current ones
    // are kept here and copied into every shape recorded after.
    void updateState(const QPaintEngineState &changed) override
    {
        if (changed.state() & DirtyPen)
            m_pen = changed.pen();
        if (changed.state() & DirtyBrush)
            m_brush = changed.brush();
    }
    void drawPath(const QPainterPath &path) override { shapes.push_back({path, m_pen, m_brush}); }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            QPainterPath p;
            p.addRect(rects[i]);
            drawPath(p);
        }
    }
    // A line encloses no area, so it is stored without a brush, whatever brush is current.
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            QPainterPath p(lines[i].p1());
            p.lineTo(lines[i].p2());
            shapes.push_back({p, m_pen, Qt::NoBrush});
        }
    }
    // A polyline stays open and unfilled; the other modes are closed and take the current brush.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPainterPath p;
        p.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            p.closeSubpath();
        shapes.push_back({p, m_pen, mode == PolylineMode ? QBrush() : m_brush});
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {} // the zero-width spaces

    // The shapes were recorded with the line's top at 0, so moving the painter by y puts them
    // under the line that starts there. Restoring afterwards keeps their pens and brushes away
    // from the texts drawn next.
    void replay(QPainter &painter, qreal y) const
    {
        painter.save();
        painter.translate(0, y);
        for (const Shape &s : shapes) {
            painter.setPen(s.pen);
            painter.setBrush(s.brush);
            painter.drawPath(s.path);
        }
        painter.restore();
    }

private:
    QPen m_pen;
    QBrush m_brush;
};

// A field of the line template: a column of the log, or the page number.
constexpr int kPageField = -2;
const QChar kMark(0x00A4); // marks a field's place while the line template is measured

} // namespace

PreparedReport prepareReport(const ReportTemplate &tmpl, const ReportValue &anyValue, const QString &logPath)
{
    PreparedReport r;
    r.tmpl = tmpl;
    // One moment serves all parts of the report, so a date in the body and one in the footer agree
    // even if midnight passes in between.
    const QDateTime now = QDateTime::currentDateTime();
    const ReportValue value = [&now, &anyValue](const QString &name) -> std::optional<QString> {
        if (name == QLatin1String("Date"))
            return now.toString(QStringLiteral("dd/MM/yyyy"));
        if (name == QLatin1String("Time"))
            return now.toString(QStringLiteral("HH:mm"));
        return anyValue(name);
    };
    // The page number is not known yet, so its field is held back here and filled in by pageText,
    // quickTexts or lineDocument.
    QStringList deferred{kPage};
    const QStringList columns = LogColumns::all();
    r.tmpl.firstPage = expandReportFields(tmpl.firstPage, value, tmpl.file, deferred);
    r.tmpl.body = expandReportFields(tmpl.body, value, tmpl.file, deferred);
    r.tmpl.afterRows = expandReportFields(tmpl.afterRows, value, tmpl.file, deferred);
    r.tmpl.footer = expandReportFields(tmpl.footer, value, tmpl.file, deferred);
    if (tmpl.hasRows && !logPath.isEmpty()) {
        // The columns are held back too, as their values differ from line to line.
        r.tmpl.rows = expandReportFields(tmpl.rows, value, tmpl.file, deferred + columns);
        r.logPath = logPath;
        LogReportRows rows(logPath);
        // Later passes hand this id to rows.start as their end, so that paginating and painting
        // work on the same span of the log.
        r.lastRowId = rows.lastRowId();
    }
    return r;
}

// ---- the layout ----

struct ReportLayout::Impl {
    const PreparedReport &report;
    qreal width = 0, height = 0;
    QHash<QString, std::shared_ptr<QTextDocument>> documents; // furniture by text, a few at a time
    std::shared_ptr<QTextDocument> flow;
    // Offsets into the flowing document in points; the first is 0, and each page's slice ends
    // where the next begins.
    std::vector<qreal> flowTops; // where each page of the flowing text begins

    // The line template.
    QString rowStart, rowEnd;
    QStringList compiledFor; // the columns the template was compiled for
    bool quick = false;
    qreal lineHeight = 0;
    ShapeRecorder rules; // the line's rules and backgrounds, without its text
    struct Piece {
        QString text;
        int field = -1; // the column, kPageField, or -1 for text
    };
    struct Cell {
        QFont font;      // for measuring, in points
        QFont drawn;     // for drawing on the device of drawnDpi, whose painter counts in points
        // 0 matches no device, so the first use in paintPage works out `drawn`.
        int drawnDpi = 0;
        QColor colour;
        int align = 0; // -1 left, 0 centre, 1 right
        // Measured from the top left corner of the line, not of the page; paintPage adds the
        // line's y.
        qreal left = 0, width = 0, baseline = 0;
        std::vector<Piece> pieces;
        // Widths by text in this cell's font: quickTexts fills them to test the fit, paintPage
        // reads them to align.
        QHash<QString, qreal> advances;
    };
    std::vector<Cell> cells;
    // -1 when the log has no such column; lineValue has turned away negative columns before it
    // compares, so that value matches nothing.
    int qslSent = -1;

    Impl(const PreparedReport &r) : report(r) {}

    // Answers for the page number alone; prepareReport has already put in the other values, so any
    // other name gets no value here.
    QString pageText(const QString &text, int page) const
    {
        return expandReportFields(
            text,
            [page](const QString &name) -> std::optional<QString> {
                if (name == kPage)
                    return QString::number(page);
                return std::nullopt;
            },
            report.tmpl.file);
    }

    // Equal text gives the same document, so a footer without a page number is laid out once and
    // reused. A new text that finds seven documents held empties the store first, which ends every
    // reference handed out before: use a result before asking for the next document.
    QTextDocument &document(const QString &html)
    {
        auto it = documents.find(html);
        if (it != documents.end())
            return **it;
        if (documents.size() > 6)
            documents.clear();
        return *documents.insert(html, makeDocument(html, width)).value();
    }

    // Null when the template has no footer. The pointer belongs to the document store and lasts no
    // longer than its entry. The height is asked page by page because the text with its page
    // number can differ.
    QTextDocument *footer(int page)
    {
        if (report.tmpl.footer.isEmpty())
            return nullptr;
        return &document(pageText(report.tmpl.footer, page));
    }
    qreal footerHeight(int page)
    {
        QTextDocument *f = footer(page);
        return f ? f->size().height() : 0;
    }
    // What stands above the lines: the first page's own text on page 1, then the body and
    // afterRows on every page. fillPage and paintPage both place the lines below the full height
    // of this document, so they must both take it from here.
    QTextDocument &head(int page)
    {
        return document(pageText((page == 1 ? report.tmpl.firstPage : QString()) + report.tmpl.body +
                                     report.tmpl.afterRows,
                                 page));
    }

    void compile(const QStringList &columns);

    // A column outside the line's values, such as -1, prints as nothing. Both the quick lines and
    // the line documents take their values here, so the two print alike.
    QString lineValue(const ReportLine &line, int column) const
    {
        if (column < 0 || column >= line.values.size())
            return {};
        if (column == qslSent && line.values[column] == QLatin1String("Y"))
            return QStringLiteral("O"); // a sent card prints as "O"
        return line.values[column];
    }
    bool quickTexts(const ReportLine &line, int page, QStringList &texts);
    std::shared_ptr<QTextDocument> lineDocument(const ReportLine &line, int page, const QStringList &columns);
};

ReportLayout::ReportLayout(const PreparedReport &report) : m_report(report), d(std::make_unique<Impl>(m_report))
{
    // Width and height are those of the printable area, so layout coordinates start inside the
    // page margins.
    const QRectF paper = m_report.tmpl.layout.paintRect(QPageLayout::Point);
    d->width = paper.width();
    d->height = paper.height();
    // The line is laid out in the table of the page's column headers: its styles and its
    // last table's opening tag.
    static const QRegularExpression styleBlock(QStringLiteral("<style[^>]*>.*?</style>"),
                                               QRegularExpression::DotMatchesEverythingOption |
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tableTag(QStringLiteral("<table[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QString styles;
    for (const auto &m : styleBlock.globalMatch(m_report.tmpl.body))
        styles += m.captured(0);
    // The last match wins: with two tables 50% and 100% wide in the body, the lines use the 100%
    // one. Its attributes come along, and a body without a table falls back to a plain one.
    QString openTable = QStringLiteral("<table>");
    for (const auto &m : tableTag.globalMatch(m_report.tmpl.body))
        openTable = m.captured(0);
    d->rowStart = QStringLiteral("<html><head>") + styles + QStringLiteral("</head><body>") + openTable;
    d->rowEnd = QStringLiteral("</table></body></html>");
}

// Defined here because unique_ptr needs the complete Impl to delete it, and Impl is complete in
// this file alone.
ReportLayout::~ReportLayout() = default;

QSizeF ReportLayout::paper() const { return {d->width, d->height}; }

// Lays out the flowing text on the first call and keeps the result; paintPage calls this for that
// effect.
int ReportLayout::flowPageCount()
{
    if (!d->flow) {
        d->flow = makeDocument(d->pageText(m_report.tmpl.firstPage + m_report.tmpl.body, 1), d->width);
        d->flowTops.clear();
        qreal top = 0;
        int page = 1;
        do {
            d->flowTops.push_back(top);
            // With a height of 800 and a footer of 30 the tops are 0, 770 and 1540, so a text 1600
            // high takes three pages. The minimum step of 36 points makes the loop end even when
            // the footer is as tall as the page. An empty text still gets one page.
            top += std::max<qreal>(d->height - d->footerHeight(page), 36);
            ++page;
        } while (top < d->flow->size().height());
    }
    return int(d->flowTops.size());
}

// The line template is laid out once with a mark in place of each field; when every cell is one
// line of one format, a line is drawn from it: the rules and backgrounds as recorded, then each
// cell's text in its place.
void ReportLayout::Impl::compile(const QStringList &columns)
{
    // Set before the checks, so that a template that fails them is not compiled again on each
    // page. Every early return leaves `quick` false, and the lines then get documents of their
    // own.
    compiledFor = columns;
    quick = false;
    cells.clear();
    // lineDocument needs this through lineValue as well, so it is set before any early return.
    qslSent = int(columns.indexOf(QStringLiteral("QSL_SENT")));
    static const QRegularExpression field(QStringLiteral("\\[(=?)([A-Za-z0-9_+ ]+)\\]"));
    std::vector<int> fields; // by mark number
    QString marked;
    qsizetype last = 0;
    const QString &text = report.tmpl.rows;
    // "Sent [QSL_SENT], page [Page]" becomes "Sent ¤, page ¤", and `fields` holds the index of
    // QSL_SENT and then -2.
    for (auto it = field.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString inside = m.captured(2).trimmed();
        int f = -1;
        bool usesLine = false;
        for (const QString &term : inside.split(QLatin1Char('+')))
            usesLine = usesLine || columns.contains(term.trimmed()) || term.trimmed() == kPage;
        if (!usesLine)
            continue; // stays as written
        if (!m.captured(1).isEmpty())
            return; // a sum over a line's values: every line is laid out on its own
        f = inside == kPage ? kPageField : int(columns.indexOf(inside));
        marked += QStringView(text).mid(last, m.capturedStart() - last);
        marked += kMark; // the marks are met again in the same order, cell after cell
        fields.push_back(f);
        last = m.capturedEnd();
    }
    marked += QStringView(text).mid(last);
    // A mark written in the template itself could not be told from those put in here.
    if (text.contains(kMark))
        return;
    auto doc = makeDocument(rowStart + marked + rowEnd, width);
    // Measured with the marks in place; every quick line is given this height.
    lineHeight = doc->size().height();
    QTextTable *table = nullptr;
    // The line must be exactly one table of one row: a second frame, or one that is not a table,
    // ends the attempt.
    for (QTextFrame *frame : doc->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(frame); t && !table)
            table = t;
        else
            return;
    if (!table || table->rows() != 1)
        return;
    int found = 0;
    std::vector<QTextBlock> textBlocks;
    std::vector<QTextCharFormat> textFormats;
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(0, c);
        // For a cell that spans columns 0 and 1, cellAt gives the same cell for both; at c = 1 its
        // column is 0, so it is not taken twice.
        if (cell.column() != c)
            continue; // spanned
        for (auto it = cell.begin(); !it.atEnd(); ++it)
            if (it.currentFrame())
                return; // a table in the cell

        // A cell has one baseline and one list of pieces, so its text must lie in a single block.
        const QTextBlock block = cell.firstCursorPosition().block();
        if (block != cell.lastCursorPosition().block())
            return;
        // There is no text to draw here; the cell's own background is recorded with the rules.
        if (block.text().isEmpty())
            continue;
        QTextCharFormat format;
        bool first = true;
        // The text is later drawn in one drawText call, so one format must hold for all of it. A
        // background behind the text would have to follow the width of each line's value, which
        // recorded shapes cannot do.
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextCharFormat cf = f.fragment().charFormat();
            if (cf.isImageFormat() || cf.background().style() != Qt::NoBrush || (!first && cf != format))
                return;
            format = cf;
            first = false;
        }
        QTextLayout *layout = block.layout();
        if (!layout || layout->lineCount() != 1)
            return;
        const QTextLine line = layout->lineAt(0);
        // The block's rectangle is in document coordinates and the layout's in its own; the
        // difference carries a position from the layout to the document.
        const QPointF origin =
            doc->documentLayout()->blockBoundingRect(block).topLeft() - layout->boundingRect().topLeft();
        Cell out;
        // Attributes the cell does not set come from the document's default font. Binding the font
        // to the point device makes its measured widths points.
        out.font = QFont(format.font().resolve(doc->defaultFont()), &pointDevice());
        out.colour = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
        const Qt::Alignment a = block.blockFormat().alignment();
        // Left and justified text both end up as -1, drawn from the left edge.
        out.align = (a & (Qt::AlignRight | Qt::AlignTrailing)) ? 1 : (a & Qt::AlignHCenter) ? 0 : -1;
        out.left = origin.x() + line.x();
        // This is the room the line has in its cell, not the width of the marked text; quickTexts
        // tests each value against it.
        out.width = line.width();
        out.baseline = origin.y() + line.y() + line.ascent();
        // Each gap between two parts stands for one mark. "¤ / ¤" splits into an empty part, " / "
        // and an empty part, giving the pieces field, text, field; empty parts add nothing.
        const QStringList parts = block.text().split(kMark);
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                if (found >= int(fields.size()))
                    return;
                out.pieces.push_back({QString(), fields[size_t(found++)]});
            }
            if (!parts[i].isEmpty())
                out.pieces.push_back({parts[i], -1});
        }
        cells.push_back(out);
        textBlocks.push_back(block);
        textFormats.push_back(format);
    }
    // The count also falls short when a field sits inside a tag, where its mark never shows up as
    // text.
    if (found != int(fields.size()))
        return; // a field outside the table's cells
    // The rules and backgrounds: the line with each cell's text replaced by a zero-width space
    // (the line keeps its height).
    for (size_t i = 0; i < textBlocks.size(); ++i) {
        QTextCursor cursor(textBlocks[i]);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // The cell's own format is passed along, since the space must have the height of the text
        // it replaces.
        cursor.insertText(QString(QChar(0x200B)), textFormats[i]);
    }
    // If the line changed its height without the text, the recorded rules would not fit the
    // measured lines.
    if (qAbs(doc->size().height() - lineHeight) > 0.01)
        return;
    // compile runs again when the log's columns change, so earlier shapes must go first.
    rules.shapes.clear();
    {
        // The inner block ends the painter, and with it the recording, before the shapes are used.
        QPainter p(&rules);
        doc->drawContents(&p, QRectF(0, 0, width, lineHeight));
    }
    quick = true;
}

// The texts of a line's cells, when it can be drawn the quick way: each cell's text on one line,
// made only of characters the rich-text engine would lay out as they are.
bool ReportLayout::Impl::quickTexts(const ReportLine &line, int page, QStringList &texts)
{
    texts.clear();
    for (Cell &cell : cells) {
        QString t;
        for (const Piece &piece : cell.pieces)
            t += piece.field == -1 ? piece.text
                 : piece.field == kPageField ? QString::number(page)
                                             : lineValue(line, piece.field);
        // Starting from a space makes a leading space count as a double one. " A" and "A  B" are
        // refused, "A B" passes: rich text would fold or drop such spaces, while drawText keeps
        // them.
        QChar previous(u' ');
        for (const QChar c : t) {
            if (c.unicode() < 0x20 || c.unicode() > 0x024F || (c == u' ' && previous == u' '))
                return false; // control characters, spaces run together, other scripts
            previous = c;
        }
        if (!t.isEmpty() && t.back() == u' ')
            return false;
        auto it = cell.advances.constFind(t);
        if (it == cell.advances.constEnd()) {
            // Keeps the store bounded over a long log: at 4097 widths it starts again from empty.
            if (cell.advances.size() > 4096)
                cell.advances.clear();
            it = cell.advances.insert(t, QFontMetricsF(cell.font).horizontalAdvance(t));
        }
        // The small allowance lets a text pass that fills its cell exactly but is rounded up.
        if (*it > cell.width + 0.01)
            return false; // it would wrap
        texts << t;
    }
    return true;
}

// The slow way, for a line quickTexts refuses or a template that did not compile. It uses the same
// table opening and width as compile, so both kinds of line are laid out in the same table.
std::shared_ptr<QTextDocument> ReportLayout::Impl::lineDocument(const ReportLine &line, int page,
                                                                const QStringList &columns)
{
    const QString html = expandReportFields(
        report.tmpl.rows,
        [&](const QString &name) -> std::optional<QString> {
            if (name == kPage)
                return QString::number(page);
            const int c = int(columns.indexOf(name));
            if (c < 0)
                return std::nullopt;
            return lineValue(line, c);
        },
        report.tmpl.file);
    return makeDocument(rowStart + html + rowEnd, width);
}

// Takes the carried line first, then lines from the log until one does not fit; that one goes into
// `carry` for the next page. Successive pages must therefore be filled in order with the same
// `rows` and `carry`, or a line is lost. The page's number counts too, as the heights of head and
// footer depend on it.
bool ReportLayout::fillPage(int page, LogReportRows &rows, std::optional<ReportLine> &carry, PageLines &out)
{
    out.lines.clear();
    out.heights.clear();
    out.texts.clear();
    out.documents.clear();
    if (d->compiledFor != rows.columns() || d->compiledFor.isEmpty())
        d->compile(rows.columns());
    qreal y = d->head(page).size().height();
    const qreal bottom = d->height - d->footerHeight(page);
    QStringList texts;
    for (;;) {
        ReportLine line;
        if (carry) {
            line = std::move(*carry);
            carry.reset();
        } else if (rows.next()) {
            line.id = rows.rowId();
            line.values = rows.values();
        } else {
            break;
        }
        qreal h = 0;
        std::shared_ptr<QTextDocument> doc;
        if (d->quick && d->quickTexts(line, page, texts)) {
            h = d->lineHeight;
        } else {
            // A refusal can leave the texts of the earlier cells in the list; a line with a
            // document must have none.
            texts.clear();
            doc = d->lineDocument(line, page, rows.columns());
            h = doc->size().height();
        }
        // With the head ending at 100, the footer starting at 700 and lines of 12, fifty lines fit
        // exactly and the next is carried. A page's first line is taken whatever its height;
        // otherwise a line taller than the page would be carried on forever.
        if (!out.lines.empty() && y + h > bottom) {
            carry = std::move(line);
            break;
        }
        // The lists in `out` grow in step, so index i means the same line in each. A null document
        // tells paintPage to draw the line the quick way.
        out.lines.push_back(std::move(line));
        out.heights.push_back(h);
        out.texts.push_back(texts);
        out.documents.push_back(std::move(doc));
        y += h;
    }
    // Page 1 exists even for an empty log, so head and footer are still printed; a later page
    // needs at least one line.
    return page == 1 || !out.lines.empty();
}

void ReportLayout::paintPage(QPainter &painter, int page, const PageLines *lines)
{
    const qreal footerTop = d->height - d->footerHeight(page);
    if (!m_report.hasRows()) {
        flowPageCount();
        // A page out of range shows the nearest one: 0 gives the first, 9 of 3 the third.
        const size_t i = size_t(std::clamp(page, 1, int(d->flowTops.size())) - 1);
        const qreal top = d->flowTops[i];
        // The last page's slice ends with the text, the others at the next page's top.
        const qreal next = i + 1 < d->flowTops.size() ? d->flowTops[i + 1] : d->flow->size().height();
        drawDocument(painter, *d->flow, 0, top, next - top, d->width);
    } else {
        QTextDocument &head = d->head(page);
        drawDocument(painter, head, 0, 0, head.size().height(), d->width);
        if (lines) {
            painter.save();
            // Because a page's first line is taken at any height, lines can reach below footerTop.
            // Quick lines are cut off there, and the restore after the loop lifts the clip before
            // the footer is drawn.
            painter.setClipRect(QRectF(0, 0, d->width, footerTop));
            qreal y = head.size().height();
            for (size_t i = 0; i < lines->lines.size(); ++i) {
                const qreal h = lines->heights[i];
                if (const auto &doc = lines->documents[i]) {
                    drawDocument(painter, *doc, y, 0, h, d->width);
                } else {
                    // Drawn before the texts, which would otherwise disappear under the
                    // backgrounds.
                    d->rules.replay(painter, y);
                    const QStringList &texts = lines->texts[i];
                    for (size_t c = 0; c < d->cells.size() && int(c) < texts.size(); ++c) {
                        Impl::Cell &cell = d->cells[c];
                        const QString &t = texts[int(c)];
                        if (t.isEmpty())
                            continue;
                        qreal x = cell.left;
                        if (cell.align >= 0) {
                            // In a cell 100 wide a text of 40 leaves 60 free: centred text moves
                            // by 30, right-aligned text by 60. The width is measured anew when
                            // quickTexts has emptied its store since.
                            const qreal free = cell.width - cell.advances.value(t, QFontMetricsF(cell.font).horizontalAdvance(t));
                            x += cell.align == 0 ? free / 2 : free;
                        }
                        const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
                        if (cell.drawnDpi != dpi) {
                            // The painter counts in points: the font is made smaller by the device's own scale.
                            const qreal points = cell.font.pointSizeF() > 0 ? cell.font.pointSizeF() : cell.font.pixelSize();
                            cell.drawn = cell.font;
                            // At 1200 dots per inch a 10 point font becomes 0.6 points, and the
                            // painter's scale of 1200 / 72 brings it back to 10. A font sized in
                            // pixels goes in with its pixel size, as one pixel is one point at 72
                            // dots per inch.
                            cell.drawn.setPointSizeF(points * 72.0 / dpi);
                            cell.drawnDpi = dpi;
                        }
                        painter.setFont(cell.drawn);
                        painter.setPen(cell.colour);
                        painter.drawText(QPointF(x, y + cell.baseline), t);
                    }
                }
                y += h;
            }
            painter.restore();
        }
    }
    if (QTextDocument *footer = d->footer(page))
        drawDocument(painter, *footer, footerTop, 0, footer->size().height(), d->width);
}

// ---- whole reports ----

int writeReport(QPagedPaintDevice &device, QPainter &painter, const PreparedReport &report,
                const std::function<void(qint64, int)> &progress, const std::atomic<bool> *stop, int firstPage,
                int lastPage)
{
    // One layout serves the whole report, so the row template is compiled once and not for each
    // page.
    ReportLayout layout(report);
    const qreal scale = device.logicalDpiX() / 72.0;
    bool painted = false;
    // Pages outside the wanted range are laid out but not drawn. The device opens with a page
    // ready, so newPage comes only between painted pages: for pages 3 to 4 it is called once,
    // before page 4.
    auto paint = [&](int page, const ReportLayout::PageLines *lines) {
        if (page < firstPage || page > lastPage)
            return;
        if (painted)
            device.newPage();
        painted = true;
        painter.save();
        painter.scale(scale, scale);
        layout.paintPage(painter, page, lines);
        painter.restore();
    };
    if (!report.hasRows()) {
        const int pages = layout.flowPageCount();
        for (int page = 1; page <= pages; ++page) {
            if (stop && *stop)
                return -1;
            paint(page, nullptr);
            if (progress)
                progress(0, page);
        }
        return pages;
    }
    LogReportRows rows(report.logPath);
    rows.start(std::numeric_limits<qint64>::min(), report.lastRowId);
    std::optional<ReportLine> carry;
    ReportLayout::PageLines lines;
    qint64 done = 0;
    int page = 1;
    // Pages before firstPage must be filled as well, because the lines they hold decide where the
    // wanted ones begin. The loop stops after lastPage, so the rest of the log is not read.
    for (; page <= lastPage && layout.fillPage(page, rows, carry, lines); ++page) {
        if (stop && *stop) {
            rows.finish();
            return -1;
        }
        paint(page, &lines);
        done += qint64(lines.lines.size());
        if (progress)
            progress(done, page);
    }
    rows.finish();
    // The loop leaves `page` one past the last page filled. This counts pages laid out, including
    // those before firstPage that were not painted.
    return page - 1;
}

int paginateReport(const PreparedReport &report, const std::function<void(int, qint64, qint64)> &found,
                   const std::atomic<bool> *stop)
{
    ReportLayout layout(report);
    if (!report.hasRows()) {
        const int pages = layout.flowPageCount();
        for (int page = 1; page <= pages; ++page)
            found(page, 0, 0);
        return pages;
    }
    qint64 before = 0;
    LogReportRows rows(report.logPath);
    rows.start(std::numeric_limits<qint64>::min(), report.lastRowId);
    std::optional<ReportLine> carry;
    ReportLayout::PageLines lines;
    int page = 1;
    for (; layout.fillPage(page, rows, carry, lines); ++page) {
        if (stop && *stop)
            break;
        // Passes on the page, the id of its first line and the number of lines before it. With 50
        // lines on page 1 and 48 on page 2, the third call gets 98. An empty page 1 has id 0.
        found(page, lines.lines.empty() ? 0 : lines.lines.front().id, before);
        before += qint64(lines.lines.size());
    }
    rows.finish();
    // After a stop this is the number of pages already reported.
    return page - 1;
}

// Paints one page without going through those before it. firstRowId must be the id paginateReport
// gave for this page, so that the page starts at the same line.
void paintReportPage(ReportLayout &layout, QPainter &painter, int page, qint64 firstRowId)
{
    const PreparedReport &report = layout.report();
    if (!report.hasRows()) {
        layout.paintPage(painter, page, nullptr);
        return;
    }
    LogReportRows rows(report.logPath);
    rows.start(page == 1 ? std::numeric_limits<qint64>::min() : firstRowId, report.lastRowId);
    std::optional<ReportLine> carry;
    ReportLayout::PageLines lines;
    // The line left in `carry` is dropped on purpose: it belongs to the next page, which starts
    // from its own id.
    layout.fillPage(page, rows, carry, lines);
    rows.finish();
    layout.paintPage(painter, page, &lines);
}
