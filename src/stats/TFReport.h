#pragma once

#include "stats/ReportValues.h"

#include <QPointer>
#include <QWidget>
#include <array>

class QPushButton;
#include "stats/ReportPreview.h"
class TDMStats;

// The reports window: a bar of seven buttons. Each loads its template (the interface language's
// own from lang/<code>/, else the one beside the executable) and opens a print preview (zoom,
// pages, print) with "Save as PDF" (ReportPreview: the pages are laid out as they show, printing
// and saving run on a worker thread). A missing or broken template, or a count that fails, is
// shown in a message naming the cause.
class TFReport : public QWidget {
    Q_OBJECT
public:
    explicit TFReport(TDMStats &stats, QWidget *parent = nullptr);
    ~TFReport() override;

    void BLOGClick(); // asks first; the log window keeps its rows
    void showReport(ReportKind kind);
    // The preview open now, if any (tests).
    ReportPreview *preview() const { return m_preview; }
    // Writes the report as a PDF file; failures show in a message. True when written.
    bool saveReportPdf(ReportKind kind, const QString &file);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString templatePath(ReportKind kind) const;
    void readStation();

    TDMStats &m_stats;
    QString m_stationCall, m_stationLocator;
    std::array<QPushButton *, kReportCount> m_buttons{};
    QPointer<ReportPreview> m_preview;
};
