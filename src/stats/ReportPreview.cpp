/*
 * Shows a prepared report as a scrolling column of pages and writes it to a PDF file or a printer.
 * A counting thread finds where each page begins and queues the row ids in batches to the GUI
 * thread, where they join m_starts; the view paints a placeholder for a page until its start is
 * there. A second thread writes the output and queues its progress the same way. Both threads work
 * on copies of the report and end through atomic flags, and the destructor waits for them because
 * they use the dialog's pointer.
 */
#include "stats/ReportPreview.h"

#include "settings/Captions.h"
#include "settings/KelvoranError.h"
#include "settings/WindowSupport.h"
#include "stats/ReportValues.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSpinBox>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {
// A text of section [Report] of the language file (English when no file has it).
QString reportText(const char *key, const char *english)
{
    return Captions(QStringLiteral("Report")).text(QLatin1String(key), QLatin1String(english));
}
} // namespace

namespace {
constexpr int kGap = 16;       // pixels around and between the pages
constexpr int kKeptPages = 8;  // pages kept drawn
constexpr double kMinZoom = 0.2, kMaxZoom = 5.0;
// The toolbar says what Qt's own print preview says, in the interface's language.
QString qt(const char *text) { return QCoreApplication::translate("QPrintPreviewDialog", text); }
} // namespace

// The pages, one under the other; only those in sight are drawn.
class ReportPageView : public QAbstractScrollArea {
public:
    // The grey goes into the viewport's own palette, so the gaps between the pages need no drawing
    // in paintEvent.
    explicit ReportPageView(ReportPreview &preview) : QAbstractScrollArea(&preview), m_preview(preview)
    {
        setObjectName(QStringLiteral("ReportPages"));
        viewport()->setAutoFillBackground(true);
        QPalette p = viewport()->palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        viewport()->setPalette(p);
        verticalScrollBar()->setSingleStep(40);
        horizontalScrollBar()->setSingleStep(40);
    }

    double zoom = 1.0;
    // True until the zoom has been chosen once, either by the first resize to a usable width or by
    // setZoom. A zoom set before the dialog is shown is therefore not replaced by the fitted one.
    bool fitWidthPending = true;

    QSizeF pagePoints() const { return m_preview.m_report.tmpl.layout.fullRect(QPageLayout::Point).size(); }
    QSize pagePixels() const
    {
        // Rounded up, so that no fraction of a page is lost: an A4 portrait page of 595 x 842
        // points at zoom 1.5 takes 893 x 1263 pixels.
        const QSizeF p = pagePoints() * zoom;
        return {int(std::ceil(p.width())), int(std::ceil(p.height()))};
    }
    // The distance from one page's top to the next. Scrolling, painting and pageAtTop all divide
    // or multiply by it, so they agree on where a page lies.
    int pitch() const { return pagePixels().height() + kGap; }
    // While the count runs this is an estimate, so the scroll range covers pages whose start is
    // still unknown. It is at least 1, which leaves room for a placeholder before the first batch
    // arrives.
    int shownPages() const { return std::max(1, m_preview.counting() ? m_preview.estimatedPages() : m_preview.pageCount()); }

    // Must run after each change of the zoom, the viewport's size or the number of pages. With 3
    // pages of 842 pixels the content is 3 * 858 + 16 = 2590 high, so a viewport of 600 scrolls
    // from 0 to 1990.
    void updateRanges()
    {
        const QSize page = pagePixels();
        const int contentHeight = shownPages() * pitch() + kGap;
        const int contentWidth = page.width() + 2 * kGap;
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    }

    // A page becomes the current one when its top enters the upper third of the view. With a pitch
    // of 858 and a height of 600, position 600 gives 800 / 858 + 1 = page 1, and position 700
    // gives 900 / 858 + 1 = page 2.
    int pageAtTop() const { return std::clamp((verticalScrollBar()->value() + viewport()->height() / 3) / pitch() + 1, 1, shownPages()); }
    void scrollToPage(int page) { verticalScrollBar()->setValue((page - 1) * pitch()); }

    void setZoomKeepingPage(double z)
    {
        z = std::clamp(z, kMinZoom, kMaxZoom);
        if (qFuzzyCompare(z, zoom))
            return;
        // Read before the zoom changes, because pageAtTop depends on the pitch and so on the old
        // zoom.
        const int page = pageAtTop();
        zoom = z;
        // The images kept were drawn at the old zoom, and the cache looks them up by page number
        // alone.
        m_cache.clear();
        // The ranges come before the scrolling: the scroll bar clamps its value, so a position
        // valid at the new zoom could be cut off by the old range.
        updateRanges();
        scrollToPage(page);
        viewport()->update();
    }
    double fitWidthZoom() const { return (viewport()->width() - 2.0 * kGap) / pagePoints().width(); }
    double fitPageZoom() const
    {
        return std::min(fitWidthZoom(), (viewport()->height() - 2.0 * kGap) / pagePoints().height());
    }

    void forget() { m_cache.clear(); }

    QImage render(int page, double z)
    {
        const QSizeF points = pagePoints();
        // The image has real device pixels while the painter works in logical ones: at zoom 1.5
        // and a ratio of 2, a width of 595 points becomes 1785 pixels.
        const qreal dpr = devicePixelRatioF();
        QImage image(QSize(int(std::ceil(points.width() * z * dpr)), int(std::ceil(points.height() * z * dpr))),
                     QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // From here on the painter's unit is one point, as paintReportPage expects; the
        // translation then moves the origin to the corner of the printable area, inside the
        // margins.
        p.scale(z, z);
        const QRectF paper = m_preview.m_report.tmpl.layout.paintRect(QPageLayout::Point);
        p.translate(paper.topLeft());
        try {
            // Page n begins at m_starts[n - 1]. A page that is not counted yet gets 0.
            const qint64 start = page <= int(m_preview.m_starts.size()) ? m_preview.m_starts[size_t(page - 1)] : 0;
            paintReportPage(*m_preview.m_layout, p, page, start);
        } catch (const KelvoranError &e) {
            // The failure is written into the page image, which is kept like any other, so
            // painting goes on. m_failed limits the message box to one for the life of the view;
            // otherwise each page scrolled into sight could raise another.
            p.resetTransform();
            p.setPen(Qt::darkRed);
            p.drawText(image.rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, e.message());
            if (!m_failed) {
                m_failed = true;
                showError(&m_preview, e.message());
            }
        }
        return image;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // A viewport can be very narrow before the layout has settled, so the fit waits for more
        // than 100 pixels. It happens once; later resizes keep the zoom and only adjust the
        // ranges.
        if (fitWidthPending && viewport()->width() > 100) {
            fitWidthPending = false;
            zoom = std::clamp(fitWidthZoom(), kMinZoom, kMaxZoom);
            m_cache.clear();
        }
        updateRanges();
    }
    void scrollContentsBy(int dx, int dy) override
    {
        QAbstractScrollArea::scrollContentsBy(dx, dy);
        // Keeps the page box in step with scroll bars, wheel and keys as well as with goToPage.
        m_preview.updateNavigation();
    }
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(viewport());
        const QSize page = pagePixels();
        const int x0 = std::max(kGap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
        const int y0 = kGap - verticalScrollBar()->value();
        // Only the pages that touch the viewport are visited. With a pitch of 858, a position of
        // 1300 and a height of 600, first is 1300 / 858 + 1 = 2 and last is 1900 / 858 + 1 = 3.
        const int first = std::max(1, (verticalScrollBar()->value()) / pitch() + 1);
        const int last = std::min(shownPages(), (verticalScrollBar()->value() + viewport()->height()) / pitch() + 1);
        for (int n = first; n <= last; ++n) {
            const QRect r(x0, y0 + (n - 1) * pitch(), page.width(), page.height());
            if (!r.intersects(event->rect()))
                continue;
            painter.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));
            // Without its first row id a page cannot be laid out. As the placeholder does not go
            // through pageImage, it never enters the cache and the real page replaces it at a
            // later paint.
            if (n > m_preview.pageCount()) { // not counted yet
                painter.fillRect(r, QColor(0xF4, 0xF4, 0xF4));
                painter.setPen(Qt::gray);
                painter.drawText(r, Qt::AlignCenter, QStringLiteral("…"));
                continue;
            }
            painter.drawImage(r.topLeft(), pageImage(n));
        }
    }

private:
    // The list is ordered from the latest used to the oldest. The reference returned holds until
    // that entry is dropped, so it is to be used before further pages are asked for.
    const QImage &pageImage(int page)
    {
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
            if (it->first == page) {
                // Splicing relinks the node without copying the image, and a page found again is
                // the last to be dropped.
                m_cache.splice(m_cache.begin(), m_cache, it);
                return m_cache.front().second;
            }
        m_cache.emplace_front(page, render(page, zoom));
        // The ninth page pushes out the one at the back; the page just drawn is at the front and
        // stays.
        if (m_cache.size() > kKeptPages)
            m_cache.pop_back();
        return m_cache.front().second;
    }

    ReportPreview &m_preview;
    std::list<std::pair<int, QImage>> m_cache;
    bool m_failed = false;
};

// The layout is built from m_report and not from the parameter, which has been moved from by then.
// This relies on m_report being declared before m_layout in the class.
ReportPreview::ReportPreview(PreparedReport report, const QString &pdfName, QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_pdfName(pdfName),
      m_layout(std::make_unique<ReportLayout>(m_report))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(qt("Print Preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = named(new QToolBar(this), QStringLiteral("ReportBar"));
    layout->addWidget(bar);
    m_view = new ReportPageView(*this);
    layout->addWidget(m_view, 1);

    auto action = [this, bar](const QString &text, const QString &name, QKeySequence key, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(qt("First page"), QStringLiteral("FirstPage"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { goToPage(1); });
    action(qt("Previous page"), QStringLiteral("PreviousPage"), QKeySequence(Qt::Key_PageUp),
           [this] { goToPage(currentPage() - 1); });
    m_pageBox = named(new QSpinBox(bar), QStringLiteral("PageNumber"));
    m_pageBox->setRange(1, 1);
    // The value changes only when the typing is finished; otherwise typing 12 would first jump to
    // page 1.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    m_pageTotal = named(new QLabel(bar), QStringLiteral("PageTotal"));
    m_pageTotal->setContentsMargins(4, 0, 8, 0);
    bar->addWidget(m_pageTotal);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != currentPage())
            goToPage(page);
    });
    action(qt("Next page"), QStringLiteral("NextPage"), QKeySequence(Qt::Key_PageDown),
           [this] { goToPage(currentPage() + 1); });
    action(qt("Last page"), QStringLiteral("LastPage"), QKeySequence(Qt::CTRL | Qt::Key_End),
           [this] { goToPage(pageCount()); });
    bar->addSeparator();
    action(qt("Zoom out"), QStringLiteral("ZoomOut"), QKeySequence::ZoomOut, [this] { setZoom(zoom() / 1.25); });
    action(qt("Zoom in"), QStringLiteral("ZoomIn"), QKeySequence::ZoomIn, [this] { setZoom(zoom() * 1.25); });
    // The fitted zoom is computed once, at the click, and does not follow later resizes of the
    // window.
    action(qt("Fit width"), QStringLiteral("FitWidth"), {}, [this] { setZoom(m_view->fitWidthZoom()); });
    action(qt("Fit page"), QStringLiteral("FitPage"), {}, [this] { setZoom(m_view->fitPageZoom()); });
    bar->addSeparator();
    action(qt("Print"), QStringLiteral("Print"), QKeySequence::Print, [this] { askForPrinter(); });
    action(reportText("BSavePdf", "Save as PDF"), QStringLiteral("SaveAsPdf"), {}, [this] { askForPdfFile(); });

    // Counting starts before the first updateNavigation, so the label already says that the pages
    // are being counted.
    countPages();
    updateNavigation();
}

ReportPreview::~ReportPreview()
{
    // Both flags are set before the first wait, so that the two threads wind down together. The
    // waits must end before any member goes, as the threads read the flags and the print job
    // paints on m_printer. Calls still queued for this object are dropped by QObject's destructor.
    m_stopCounting = true;
    m_stopWriting = true;
    if (m_counter)
        m_counter->wait();
    if (m_writer)
        m_writer->wait();
    delete m_counter;
    delete m_writer;
}

int ReportPreview::pageCount() const { return int(m_starts.size()); }
bool ReportPreview::counting() const { return m_counting; }
int ReportPreview::currentPage() const { return m_view->pageAtTop(); }
double ReportPreview::zoom() const { return m_view->zoom; }
bool ReportPreview::writing() const { return m_writer && m_writer->isRunning(); }

void ReportPreview::setZoom(double zoom)
{
    // Cleared first, so that a resize still to come does not put the fitted width in place of this
    // zoom.
    m_view->fitWidthPending = false;
    m_view->setZoomKeepingPage(zoom);
}

void ReportPreview::goToPage(int page)
{
    // Clamping here lets the buttons pass page 0 or one page too many. During the count the limit
    // is the estimate, so an uncounted page can be reached and shows its placeholder.
    m_view->scrollToPage(std::clamp(page, 1, std::max(1, m_view->shownPages())));
    // Called here too, because scrollContentsBy does not run when the scroll position stays the
    // same.
    updateNavigation();
}

QImage ReportPreview::pageImage(int page, double zoom) { return m_view->render(page, zoom); }

int ReportPreview::estimatedPages() const
{
    // The last known page has begun but its length is unknown, so m_linesCounted lines fill known
    // - 1 pages. With 11 pages known, 300 lines before the eleventh and 1000 rows, a page holds 30
    // lines, the other 700 need 24 pages, and the estimate is 10 + 24 = 34. With fewer than two
    // pages, or before the row count has arrived, there is nothing to divide and the known number
    // is returned.
    const int known = pageCount();
    if (!m_counting || known < 2 || m_rowCount < 0)
        return known;
    const double perPage = double(m_linesCounted) / (known - 1);
    if (perPage <= 0)
        return known;
    return std::max(known, known - 1 + int(std::ceil(double(m_rowCount - m_linesCounted) / perPage)));
}

void ReportPreview::updateNavigation()
{
    const int shown = m_view->shownPages();
    // Without the block, setRange and setValue would call goToPage. With the view on uncounted
    // page 12 and only 10 counted, the box shows 10, and its signal would scroll the view back
    // there.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setRange(1, std::max(1, pageCount()));
    m_pageBox->setValue(std::min(currentPage(), std::max(1, pageCount())));
    if (!m_countFailure.isEmpty())
        m_pageTotal->setText(reportText("PagesUncounted", "/ %1 (the pages could not all be counted)").arg(pageCount()));
    else if (m_counting)
        m_pageTotal->setText(reportText("PagesCounting", "/ about %1 (counting...)").arg(shown));
    else
        m_pageTotal->setText(QStringLiteral("/ %1").arg(pageCount()));
}

// ---- counting the pages ----

void ReportPreview::countPages()
{
    m_counting = true;
    // The worker gets its own copy; of the dialog it uses only the stop flag and the pointer that
    // receives the queued calls.
    const PreparedReport report = m_report;
    std::atomic<bool> *stop = &m_stopCounting;
    m_counter = QThread::create([this, report, stop] {
        std::vector<qint64> batch;
        QElapsedTimer clock;
        clock.start();
        qint64 before = 0;
        // Hands the batch over by value, together with the lines before its last page, and leaves
        // an empty batch for the next pages.
        auto post = [this, &batch, &before](bool done, const QString &error) {
            QMetaObject::invokeMethod(
                this, [this, starts = std::move(batch), before, done, error] { pagesFound(starts, before, done, error); },
                Qt::QueuedConnection);
            batch.clear();
        };
        try {
            if (report.hasRows()) {
                LogReportRows rows(report.logPath);
                // Counts only up to lastRowId, so that rows logged after the preparation do not
                // raise the estimate. It is queued before any page starts, and queued calls arrive
                // in order, so m_rowCount is known when the first batch comes.
                const qint64 count = rows.rowCount(report.lastRowId);
                QMetaObject::invokeMethod(this, [this, count] { m_rowCount = count; }, Qt::QueuedConnection);
            }
            paginateReport(
                report,
                [&](int page, qint64 first, qint64 linesBefore) {
                    batch.push_back(first);
                    before = linesBefore;
                    // The first pages at once, then a few times a second.
                    if (page <= 2 || clock.elapsed() > 150) {
                        post(false, {});
                        clock.restart();
                    }
                },
                stop);
            // Sends the pages still in the batch along with the end of the count. After a failure
            // the pages found until then are delivered as well and stay usable.
            post(true, {});
        } catch (const KelvoranError &e) {
            post(true, e.message());
        }
    });
    m_counter->start(QThread::LowPriority);
}

void ReportPreview::pagesFound(const std::vector<qint64> &starts, qint64 linesBefore, bool done, const QString &error)
{
    // Taken before the insert: the first batch turns the placeholder of page 1 into a real page,
    // which needs a repaint.
    const bool firstOnes = m_starts.empty();
    m_starts.insert(m_starts.end(), starts.begin(), starts.end());
    // Belongs to the last entry of m_starts; estimatedPages relies on the two being updated
    // together.
    m_linesCounted = linesBefore;
    if (done) {
        // Cleared before the ranges and the label are refreshed, because both then use the true
        // number of pages instead of the estimate.
        m_counting = false;
        m_countFailure = error;
        if (!error.isEmpty())
            showError(this, error);
    }
    m_view->updateRanges();
    updateNavigation();
    if (firstOnes || done)
        m_view->viewport()->update();
    if (done)
        emit pagesCounted(pageCount());
}

// ---- printing and saving ----

void ReportPreview::startWriting(
    const QString &what,
    const std::function<int(const std::atomic<bool> &, const std::function<void(qint64, int)> &)> &job)
{
    // One writer at a time: a call during a running job does nothing, and no `written` follows for
    // it.
    if (writing())
        return;
    delete m_writer;
    m_writer = nullptr;
    // A Cancel, or the closing of the last progress dialog, leaves the flag set, so each job has
    // to begin by clearing it.
    m_stopWriting = false;
    auto *progress = new QProgressDialog(what, QCoreApplication::translate("QProgressDialog", "Cancel"), 0, 0, this);
    progress->setObjectName(QStringLiteral("ReportProgress"));
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // Reaching the maximum must not close or reset the dialog, since the last page can still be in
    // the making; the queued end of the job closes it.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    connect(progress, &QProgressDialog::canceled, this, [this] { m_stopWriting = true; });
    m_progress = progress;
    progress->open();
    const bool byLines = m_report.hasRows();
    // A log report is measured in lines, another one in pages. If the rows are not counted yet,
    // total is 0 and the maximum stays 0, which Qt shows as a busy bar.
    const qint64 total = byLines ? std::max<qint64>(m_rowCount, 0) : std::max(1, pageCount());
    if (total > 0 && total < std::numeric_limits<int>::max())
        progress->setMaximum(int(total));
    // The job is copied into the thread's function, as startWriting returns while it is still
    // running.
    m_writer = QThread::create([this, job, byLines] {
        QElapsedTimer clock;
        clock.start();
        auto tellProgress = [this, &clock, byLines](qint64 lines, int pages) {
            // At most ten updates a second, however quickly the pages are written.
            if (clock.elapsed() < 100)
                return;
            clock.restart();
            QMetaObject::invokeMethod(this, [this, lines, pages, byLines] {
                // The dialog deletes itself when it is closed, so m_progress can be null here
                // while the job still runs.
                if (m_progress && m_progress->maximum() > 0)
                    m_progress->setValue(int(std::min<qint64>(byLines ? lines : pages, m_progress->maximum())));
                if (m_progress)
                    m_progress->setLabelText(m_progress->labelText().section(QLatin1Char('\n'), 0, 0) +
                                             QLatin1Char('\n') + reportText("PageNumber", "page %1").arg(pages));
            }, Qt::QueuedConnection);
        };
        QString error;
        int pages = -1;
        try {
            pages = job(m_stopWriting, tellProgress);
        } catch (const KelvoranError &e) {
            error = e.message();
        }
        // Queued after the last progress call, so none of those comes after the dialog is closed.
        // A failure gives its message, while a stop leaves pages at -1 and gives false with an
        // empty text.
        QMetaObject::invokeMethod(this, [this, pages, error] {
            if (m_progress)
                m_progress->close();
            if (!error.isEmpty()) {
                showError(this, error);
                emit written(false, error);
            } else {
                emit written(pages >= 0, QString());
            }
        }, Qt::QueuedConnection);
    });
    m_writer->start(QThread::LowPriority);
}

void ReportPreview::savePdf(const QString &file)
{
    const PreparedReport report = m_report;
    startWriting(reportText("SavingPdf", "Saving %1").arg(file),
                 [report, file](const std::atomic<bool> &stop, const std::function<void(qint64, int)> &progress) {
                     return writeReportPdfFile(report, file, progress, &stop);
                 });
}

void ReportPreview::print(QPrinter *printer)
{
    // The dialog owns the printer until the next print or its own end, which keeps it alive for
    // the thread that paints on it.
    m_printer.reset(printer);
    const PreparedReport report = m_report;
    const bool range = printer->printRange() == QPrinter::PageRange;
    const int from = range ? printer->fromPage() : 1;
    // A chosen range of 3 to 5 gives from 3 and to 5. Without a range, or with no last page set,
    // printing runs to the end of the report.
    const int to = range && printer->toPage() > 0 ? printer->toPage() : std::numeric_limits<int>::max();
    const QString unusable = reportText("PrinterUnusable", "The printer cannot be used");
    startWriting(reportText("Printing", "Printing"),
                 [report, printer, from, to, unusable](const std::atomic<bool> &stop,
                                             const std::function<void(qint64, int)> &progress) {
                     QPainter painter;
                     if (!painter.begin(printer))
                         throw KelvoranError(unusable);
                     int pages = -1;
                     try {
                         pages = writeReport(*printer, painter, report, progress, &stop, from, to);
                     } catch (...) {
                         painter.end();
                         throw;
                     }
                     // The run is aborted while the painter is still active; ending the painter
                     // first would complete the print job with the pages done so far.
                     if (pages < 0)
                         printer->abort();
                     painter.end();
                     return pages;
                 });
}

void ReportPreview::askForPdfFile()
{
    if (writing())
        return;
    auto *files = new QFileDialog(this, reportText("BSavePdf", "Save as PDF"), QString(), QStringLiteral("PDF (*.pdf)"));
    files->setObjectName(QStringLiteral("SavePdfFile"));
    files->setAcceptMode(QFileDialog::AcceptSave);
    files->setDefaultSuffix(QStringLiteral("pdf"));
    files->selectFile(m_pdfName);
    files->setAttribute(Qt::WA_DeleteOnClose);
    // The signal comes only when a file was accepted, so a cancelled dialog starts nothing.
    connect(files, &QFileDialog::fileSelected, this, &ReportPreview::savePdf);
    files->open();
}

void ReportPreview::askForPrinter()
{
    if (writing())
        return;
    auto *printer = new QPrinter(QPrinter::HighResolution);
    // The printer takes the template's paper, orientation and margins, so the pages break as they
    // do in the preview.
    printer->setPageLayout(m_report.tmpl.layout);
    printer->setDocName(m_pdfName);
    auto *dialog = new QPrintDialog(printer, this);
    dialog->setObjectName(QStringLiteral("ReportPrintDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinMax(1, std::max(1, m_view->shownPages()));
    // The printer has no other owner while the dialog is open: accepting hands it to print(), any
    // other result deletes it here.
    connect(dialog, &QDialog::finished, this, [this, dialog, printer](int result) {
        if (result == QDialog::Accepted)
            print(printer);
        else
            delete printer;
    });
    dialog->open();
}
