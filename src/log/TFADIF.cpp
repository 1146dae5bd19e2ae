#include "log/TFADIF.h"

#include "log/AdifImport.h"
#include "log/ContactUpdate.h"
#include "log/LogDatabase.h"
#include "settings/Captions.h"
#include "settings/KelvoranError.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("ADIF");
const QString kPrefix = QStringLiteral("AFenADIF");
// Records per slice, each slice one transaction; the events in between keep the window alive.
// The slice grows or shrinks to take about a tenth of a second.
constexpr int kFirstSlice = 500;
constexpr int kSmallestSlice = 50;
constexpr int kLargestSlice = 8000;
} // namespace

TFADIF::TFADIF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FADIF"));
    setAttribute(Qt::WA_DeleteOnClose); // the next menu choice makes a new one
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("ADIF import"));

    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setFormat(QStringLiteral("%v")); // records read / records in the file, once a file is chosen
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    BRecherche = named(new QPushButton(QStringLiteral("..."), this), "BRecherche");
    BAnnuler = named(new QPushButton(QStringLiteral("Annuler"), this), "BAnnuler");
    BAnnuler->setEnabled(false);
    BQuitter = named(new QPushButton(QStringLiteral("Quitter"), this), "BQuitter");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BRecherche);
    buttons->addWidget(BAnnuler);
    buttons->addStretch(1);
    buttons->addWidget(BQuitter);
    layout->addLayout(buttons);

    m_slices = new QTimer(this);
    m_slices->setInterval(0);
    connect(m_slices, &QTimer::timeout, this, [this] { importSlice(); });
    connect(BRecherche, &QPushButton::clicked, this, [this] { BRechercheClick(); });
    connect(BAnnuler, &QPushButton::clicked, this, [this] {
        if (m_import)
            m_import->cancel();
        endImport();
    });
    connect(BQuitter, &QPushButton::clicked, this, &QWidget::close);

    RestoreWindowGeometry(this, kSection, kPrefix, SizeLimits::fixed(520, 80));
    const Captions captions(kSection);
    applyCaptions(this, captions, {"FenCap", "BRecherche", "BRechercheH", "BAnnuler", "BAnnulerH"});
    setHint(BQuitter, captions.shared(QStringLiteral("BQuitterH")));
    const QString quit = captions.shared(QStringLiteral("BQuitter"));
    if (!quit.isEmpty())
        BQuitter->setText(quit);
}

TFADIF::~TFADIF() = default;

bool TFADIF::importing() const { return m_import && !m_import->finished(); }

void TFADIF::BRechercheClick()
{
    if (importing())
        return;
    if (OpenDialog1)
        OpenDialog1->deleteLater();
    // A new dialog each time: it goes with its completer's pop-up once a file is chosen.
    OpenDialog1 = named(new QFileDialog(this), "OpenDialog1");
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
    connect(OpenDialog1, &QFileDialog::finished, OpenDialog1, [this, dialog = OpenDialog1](int) {
        dialog->deleteLater();
        if (OpenDialog1 == dialog)
            OpenDialog1 = nullptr;
    });
    connect(OpenDialog1, &QFileDialog::fileSelected, this, [this](const QString &path) { importFile(path); });
    OpenDialog1->open();
}

void TFADIF::importFile(const QString &path)
{
    if (importing() || path.isEmpty())
        return;
    m_import.reset();
    try {
        if (!m_lookups)
            m_lookups = std::make_unique<ProgramContactLookups>();
        auto import = std::make_unique<AdifImport>(logDatabasePath(), *m_lookups, LanguageCode());
        import->start(path);
        m_import = std::move(import);
    } catch (const KelvoranError &e) {
        showError(this, e.message());
        return;
    }
    ProgressBar1->setRange(0, qMax(1, m_import->summary().records));
    ProgressBar1->setFormat(QStringLiteral("%v / %m"));
    ProgressBar1->setValue(0);
    BRecherche->setEnabled(false);
    BAnnuler->setEnabled(true);
    m_slice = kFirstSlice;
    m_slices->start();
}

void TFADIF::importSlice()
{
    if (!m_import) {
        m_slices->stop();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    const bool more = m_import->step(m_slice);
    const qint64 ms = timer.elapsed();
    if (ms < 50)
        m_slice = qMin(m_slice * 2, kLargestSlice);
    else if (ms > 200)
        m_slice = qMax(m_slice / 2, kSmallestSlice);
    ProgressBar1->setValue(qMin(m_import->processed(), ProgressBar1->maximum()));
    if (!more)
        endImport();
}

void TFADIF::endImport()
{
    m_slices->stop();
    if (!m_import || !BAnnuler->isEnabled())
        return;
    BAnnuler->setEnabled(false);
    BRecherche->setEnabled(true);
    emit importFinished(m_import->summaryText(AdifImportTexts::fromLanguageFile()), !m_import->summary().error.isEmpty());
}

void TFADIF::reject() { close(); }

void TFADIF::closeEvent(QCloseEvent *event)
{
    if (importing()) {
        m_import->cancel();
        endImport();
    }
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, kPrefix); });
    event->accept();
}
