#pragma once

#include "stats/ReportPages.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <atomic>
#include <list>
#include <memory>
#include <vector>

class QLabel;
class QPrinter;
class QProgressDialog;
class QSpinBox;
class QThread;
class ReportPageView;

// The print preview of a report: pages one under the other, page navigation, zoom, "Print" and
// "Save as PDF". Only the pages on screen are laid out and drawn (a few are kept); the log
// report's pages are counted by a worker thread while the first ones already show. Printing and
// saving write one page at a time on a worker thread, with their progress and a Cancel button.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(PreparedReport report, const QString &pdfName, QWidget *parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const;     // the pages known so far
    bool counting() const;     // the worker is still counting the pages
    int currentPage() const;   // the page at the top of the view
    void goToPage(int page);
    double zoom() const;       // pixels per point
    void setZoom(double zoom);

    // Writes the report as a PDF file on the worker thread; `written` tells the end.
    void savePdf(const QString &file);
    void print(QPrinter *printer); // takes the printer
    bool writing() const;
    // Draws one page (tests): the page as it shows, at the zoom given.
    QImage pageImage(int page, double zoom);

signals:
    void pagesCounted(int pages);
    void written(bool ok, const QString &fileOrMessage); // a stop is not ok, with an empty text

private:
    friend class ReportPageView;
    void countPages();
    void pagesFound(const std::vector<qint64> &starts, qint64 linesBefore, bool done, const QString &error);
    void updateNavigation();
    void startWriting(const QString &what, const std::function<int(const std::atomic<bool> &,
                                                                   const std::function<void(qint64, int)> &)> &job);
    void askForPdfFile();
    void askForPrinter();
    int estimatedPages() const;

    PreparedReport m_report;
    QString m_pdfName;
    std::unique_ptr<ReportLayout> m_layout; // the pages on screen, laid out here
    std::vector<qint64> m_starts;           // the first row of every page counted
    qint64 m_rowCount = -1;
    qint64 m_linesCounted = 0;
    bool m_counting = false;
    QString m_countFailure;
    QThread *m_counter = nullptr;
    std::atomic<bool> m_stopCounting{false};
    QThread *m_writer = nullptr;
    std::atomic<bool> m_stopWriting{false};
    QPointer<QProgressDialog> m_progress;
    std::unique_ptr<QPrinter> m_printer;

    ReportPageView *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageTotal = nullptr;
};
