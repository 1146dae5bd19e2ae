/*
 * Runs an ADIF import on a worker thread while the dialog stays responsive. BRechercheClick()
 * opens a file dialog, whose choice goes to importFile(); that makes the job, starts the thread
 * and a timer that polls the job through showProgress(). The thread's finished signal leads to
 * endImport(), which reports a read error, a LoTW report or an import summary. m_thread is the
 * state the rest turns on: non-null from importFile() until endImport(), it blocks a second import
 * and makes closing cancel and wait first.
 */
#include "log/TFADIF.h"

#include "log/AdifImport.h"
#include "log/LogDatabase.h"
#include "log/TFLotwSummary.h"
#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/KelvoranError.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Section and prefix under which the constructor restores the geometry and closeEvent() saves it;
// the section also selects the captions.
const QString kSection = QStringLiteral("ADIF");
const QString kPrefix = QStringLiteral("AFenADIF");
// How often the progress bar shows the records read.
constexpr int kProgressMs = 100;
constexpr int kWidth = 520;
constexpr int kHeight = 106;
// With the summary of an import shown below the buttons.
constexpr int kHeightWithSummary = 260;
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
    CBDoublons = named(new QCheckBox(QStringLiteral("Importer aussi les QSO déjà dans le log"), this), "CBDoublons");
    MemoResume = named(new QPlainTextEdit(this), "MemoResume");
    MemoResume->setReadOnly(true);
    MemoResume->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BRecherche);
    buttons->addWidget(BAnnuler);
    buttons->addStretch(1);
    buttons->addWidget(BQuitter);
    layout->addLayout(buttons);
    layout->addWidget(CBDoublons);
    layout->addWidget(MemoResume, 1);

    m_progress = new QTimer(this);
    m_progress->setInterval(kProgressMs);
    connect(m_progress, &QTimer::timeout, this, [this] { showProgress(); });
    connect(BRecherche, &QPushButton::clicked, this, [this] { BRechercheClick(); });
    connect(BAnnuler, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->cancel(); // the end comes with the thread's
        BAnnuler->setEnabled(false);
    });
    connect(BQuitter, &QPushButton::clicked, this, &QWidget::close);

    RestoreWindowGeometry(this, kSection, kPrefix, SizeLimits::fixed(kWidth, kHeight));
    const Captions captions(kSection);
    applyCaptions(this, captions, {"FenCap", "BRecherche", "BRechercheH", "BAnnuler", "BAnnulerH"});
    applyCaptions(this, Captions(QStringLiteral("LoTW")), {"CBDoublons", "CBDoublonsH"});
    setHint(BQuitter, captions.shared(QStringLiteral("BQuitterH")));
    const QString quit = captions.shared(QStringLiteral("BQuitter"));
    if (!quit.isEmpty())
        BQuitter->setText(quit);
}

// Waits for the worker before anything is destroyed, because it runs on the raw job pointer that
// m_job owns. After a normal end m_thread is already null and both steps do nothing.
TFADIF::~TFADIF()
{
    stopImport();
    delete m_thread;
}

bool TFADIF::importing() const { return m_thread != nullptr; }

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
    // It opens where the program keeps its ADIF files, showing those first.
    const Captions captions(kSection);
    OpenDialog1->setWindowTitle(captions.text(QStringLiteral("FenCapFichier"), QStringLiteral("Fichier ADIF à importer")));
    OpenDialog1->setDirectory(QFileInfo(AppPaths::file(QLatin1String(AppPaths::AdifExport))).absolutePath());
    OpenDialog1->setNameFilters({captions.text(QStringLiteral("LFiltreADIF"), QStringLiteral("Fichiers ADIF (*.adi *.adif)")),
                                 captions.text(QStringLiteral("LFiltreTous"), QStringLiteral("Tous les fichiers (*)"))});
    // Not modal: the log window and its menus stay usable while the file is chosen.
    OpenDialog1->setWindowModality(Qt::NonModal);
    // Compares before clearing, so that a replaced dialog finishing late does not wipe the pointer
    // to its successor. deleteLater() is needed because this slot runs inside the dialog's own
    // signal.
    connect(OpenDialog1, &QFileDialog::finished, OpenDialog1, [this, dialog = OpenDialog1](int) {
        dialog->deleteLater();
        if (OpenDialog1 == dialog)
            OpenDialog1 = nullptr;
    });
    connect(OpenDialog1, &QFileDialog::fileSelected, this, [this](const QString &path) { importFile(path); });
    OpenDialog1->show();
}

void TFADIF::importFile(const QString &path)
{
    if (importing() || path.isEmpty())
        return;
    // Replacing m_job is allowed here because importing() is false, so no thread is using the old
    // one. The duplicates box is read once, before the start; ticking it during a run counts for
    // the next import.
    m_job = std::make_unique<AdifImportJob>(logDatabasePath(), path, LanguageCode());
    m_job->setImportDuplicates(CBDoublons->isChecked());
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setFormat(QStringLiteral("%v"));
    ProgressBar1->setValue(0);
    MemoResume->clear();
    BRecherche->setEnabled(false);
    BAnnuler->setEnabled(true);
    m_thread = QThread::create([job = m_job.get()] { job->run(); });
    m_thread->setObjectName(QStringLiteral("adif-import"));
    connect(m_thread, &QThread::finished, this, [this] { endImport(); });
    m_thread->start(QThread::LowPriority);
    m_progress->start();
}

void TFADIF::showProgress()
{
    if (!m_job)
        return;
    const int records = m_job->records();
    if (records < 0)
        return; // the file is being read
    // The first tick with a known count changes the range: 250 records of which 40 are done show
    // as "40 / 250". The maximum is kept at 1 or more, because a range of 0 to 0 turns the bar
    // into a busy indicator.
    if (ProgressBar1->maximum() != qMax(1, records)) {
        ProgressBar1->setRange(0, qMax(1, records));
        ProgressBar1->setFormat(QStringLiteral("%v / %m"));
    }
    ProgressBar1->setValue(qMin(m_job->processed(), ProgressBar1->maximum()));
}

void TFADIF::endImport()
{
    // Can be reached twice for one run: closeEvent() calls it directly, and the thread's queued
    // finished signal may still follow. The second call finds m_thread null and leaves.
    if (!m_thread)
        return;
    m_progress->stop();
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    BAnnuler->setEnabled(false);
    BRecherche->setEnabled(true);
    if (!m_job->readError().isEmpty()) {
        ProgressBar1->setRange(0, 1);
        ProgressBar1->setFormat(QStringLiteral("%v"));
        ProgressBar1->setValue(0);
        showError(this, m_job->readError());
        return;
    }
    // A LoTW report gets a window of its own, parented to this dialog's parent so that it outlives
    // the dialog, which is deleted on close.
    if (const auto &sync = m_job->lotwSync()) {
        const Captions captions(QStringLiteral("LoTW"));
        MemoResume->setPlainText(captions.text(QStringLiteral("LRapportLotw")) + QLatin1Char('\n') +
                                 lotw::summaryText(*sync));
        if (MemoResume->isHidden()) {
            MemoResume->show();
            setFixedSize(kWidth, kHeightWithSummary);
        }
        (new TFLotwSummary(*sync, parentWidget()))->show();
        emit lotwSyncFinished();
        return;
    }
    // The timer has stopped, and its last tick may be some 100 ms old, so the final count is drawn
    // here.
    showProgress();
    const QString summary = m_job->summaryText(AdifImportTexts::fromLanguageFile());
    MemoResume->setPlainText(summary);
    if (MemoResume->isHidden()) {
        MemoResume->show();
        setFixedSize(kWidth, kHeightWithSummary);
    }
    emit importFinished(summary, !m_job->summary().error.isEmpty());
}

// Leaves m_thread set, so the caller still has to run endImport() or delete the thread. The wait
// blocks the window until the job has ended.
void TFADIF::stopImport()
{
    if (!m_thread)
        return;
    m_job->cancel();
    m_thread->wait();
}

// Escape in a QDialog calls reject(), which would hide the window without a close event; going
// through close() keeps the cancel and the saved geometry.
void TFADIF::reject() { close(); }

void TFADIF::closeEvent(QCloseEvent *event)
{
    if (importing()) {
        // The queued finished signal would come too late, since the window is deleted after this
        // close; calling endImport() directly still reports how the cancelled import ended.
        stopImport();
        endImport();
    }
    runGuarded(this, [this] { SaveWindowGeometry(this, kSection, kPrefix); });
    event->accept();
}
