/*
 * Shows a strip with one button per report and turns a press into a preview window;
 * saveReportPdf() writes the same kind of report straight to a file. Both paths refresh the
 * station's call and locator with readStation() before reportValues() combines them with the
 * counts from the shared TDMStats. The log report asks for confirmation first, in BLOGClick(). One
 * preview is kept at a time, in m_preview, and a KelvoranError on either path ends in a message
 * instead of leaving the window.
 */
#include "stats/TFReport.h"

#include "log/LogDatabase.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/ConfigKeys.h"
#include "settings/KelvoranError.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"
#include "stats/ReportPages.h"
#include "stats/ReportPreview.h"
#include "stats/ReportTemplate.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

TFReport::TFReport(TDMStats &stats, QWidget *parent) : QWidget(parent), m_stats(stats)
{
    setObjectName(QStringLiteral("FReport"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = named(new QWidget(this), QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QColor(0xFA, 0x83, 0x14));
    panel->setPalette(p);
    layout->addWidget(panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Captions captions(QStringLiteral("Report"));
    for (int i = 0; i < kReportCount; ++i) {
        const ReportInfo &info = reportInfo(i);
        // The button's object name is also the key of its caption in the "Report" section, so
        // renaming one means renaming the other.
        QPushButton *b = named(new QPushButton(panel), QLatin1String(info.button));
        b->setFixedSize(info.buttonWidth, 25);
        b->setStyleSheet(QStringLiteral("QPushButton { color: black; }"));
        const QString caption = captions.text(QLatin1String(info.button));
        b->setText(caption);
        row->addWidget(b);
        m_buttons[size_t(i)] = b;
        // Copied by value into the lambda, which runs long after this turn of the loop has ended.
        const ReportKind kind = info.kind;
        connect(b, &QPushButton::clicked, this, [this, kind] {
            if (kind == ReportKind::Log)
                BLOGClick();
            else
                showReport(kind);
        });
    }
    // Takes up the width left over, keeping the buttons packed at the left.
    row->addStretch();
    setWindowTitle(captions.text(QStringLiteral("FenCap")));
    RestoreWindowGeometry(this, QStringLiteral("Report"), QStringLiteral("AFenReport"), SizeLimits::fixed(572, 25));
}

void TFReport::readStation()
{
    // Read at every report, so that a callsign or locator just saved is printed.
    const IniFile config = openConfig();
    // What is not set yet is said on the page, where the station's call or locator would stand.
    const Captions captions(QStringLiteral("Report"));
    // Trimmed before the test, so a call made of blanks counts as not set and gets the notice
    // below.
    m_stationCall = readConfigText(config, ConfigKey::StationCall, QString()).trimmed();
    if (m_stationCall.isEmpty())
        m_stationCall = captions.text(QStringLiteral("NoStationCall"), QStringLiteral("(call not set: Preferences)"));
    m_stationLocator = readConfigText(config, ConfigKey::StationLocator, QString()).trimmed();
    if (m_stationLocator.isEmpty())
        m_stationLocator = captions.text(QStringLiteral("NoStationLocator"), QStringLiteral("(locator not set: Preferences)"));
}

// The preview is a child of this window. Deleting it here takes it off the parent's list, so the
// QWidget destructor does not delete it again.
TFReport::~TFReport() { delete m_preview; }

QString TFReport::templatePath(ReportKind kind) const
{
    return reportTemplatePath(kind, LanguageCode()); // the language configured at this press
}

// open() returns at once, so the answer arrives later through finished. The box is therefore made
// on the heap and deletes itself when closed. Any answer but Yes leaves things as they are.
void TFReport::BLOGClick()
{
    const Captions captions(QStringLiteral("Report"));
    auto *box = new QMessageBox(QMessageBox::Warning, captions.text(QStringLiteral("msgTitle"), QStringLiteral("Attention")),
                                captions.text(QStringLiteral("msg")),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("ReportLogConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (box->result() == QMessageBox::Yes)
            showReport(ReportKind::Log);
    });
    box->open();
}

// The log report alone gets the log's path; the others get an empty text.
void TFReport::showReport(ReportKind kind)
{
    try {
        const ReportTemplate tmpl = ReportTemplate::load(templatePath(kind)); // read again at every press
        readStation();
        // The counts are asked here, once each as the template names them; the pages are then laid
        // out as they show.
        PreparedReport report = prepareReport(tmpl, reportValues(m_stats, kind, m_stationCall, m_stationLocator),
                                              kind == ReportKind::Log ? logDatabasePath() : QString());
        // The old preview goes only once the new report is ready: if the template, the settings or
        // a count throws above, the preview already open stays as it was.
        delete m_preview;
        // The preview is given the template's file name with .lrf replaced by .pdf.
        auto *preview = new ReportPreview(std::move(report),
                                          QString::fromLatin1(reportInfo(kind).templateFile)
                                              .replace(QLatin1String(".lrf"), QLatin1String(".pdf")),
                                          this);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        // Without this flag a widget with a parent would be drawn inside the 25-pixel strip
        // instead of in a window of its own.
        preview->setWindowFlag(Qt::Window);
        // Wide enough for the whole tool bar in every language, as far as the screen allows.
        int width = qMax(1000, preview->sizeHint().width());
        if (const QScreen *screen = this->screen())
            width = qMin(width, screen->availableGeometry().width());
        preview->resize(width, 760);
        m_preview = preview;
        preview->show();
    } catch (const KelvoranError &e) {
        showError(this, e.message());
    }
}

// Needs no preview and leaves an open one alone. False means the error has already been shown,
// over the preview if there is one, so the caller need not report it again.
bool TFReport::saveReportPdf(ReportKind kind, const QString &file)
{
    try {
        readStation();
        writeReportPdf(templatePath(kind), reportValues(m_stats, kind, m_stationCall, m_stationLocator),
                       kind == ReportKind::Log, file, logDatabasePath());
        return true;
    } catch (const KelvoranError &e) {
        showError(m_preview ? static_cast<QWidget *>(m_preview) : this, e.message());
        return false;
    }
}

void TFReport::closeEvent(QCloseEvent *event)
{
    // The section and prefix must match those the constructor passes to RestoreWindowGeometry, or
    // the saved place would not be found at the next start.
    runGuarded(this, [this] { SaveWindowGeometry(this, QStringLiteral("Report"), QStringLiteral("AFenReport")); });
    event->accept(); // hidden, kept for the next menu choice
}
