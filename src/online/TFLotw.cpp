/*
 * Runs the LoTW download and the tqsl upload behind one dialog, with busy() letting a new job
 * start only when no other is under way. A download passes from startDownload() through the
 * password read and the transfer to downloaded(), which hands the report to a worker thread, and
 * synced() then closes the run on the window's own thread. An upload goes from startUpload() to
 * the handler of the upload's finished signal. Both jobs share the state label, the progress bar
 * and the Cancel button.
 */
#include "online/TFLotw.h"

#include "log/LogDatabase.h"
#include "log/TFLotwSummary.h"
#include "online/LotwDownload.h"
#include "online/TqslUpload.h"
#include "settings/Captions.h"
#include "settings/ConfigKeys.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"
#include "settings/SecretStore.h"
#include "settings/Settings.h"
#include "settings/WindowSupport.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("LoTW");

QString text(const char *key) { return Captions(kSection).text(QLatin1String(key)); }
} // namespace

TFLotw::TFLotw(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLotw"));
    // Closing destroys the dialog, so a callback that can come later has to check that it still
    // exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setWindowTitle(text("FenCap"));
    LEtat = named(new QLabel(this), "LEtat");
    LEtat->setWordWrap(true);
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    // A range of 0 to 0 makes Qt draw a moving bar with no percentage, used whenever the amount of
    // work is unknown.
    ProgressBar1->setRange(0, 0);
    MemoSortie = named(new QPlainTextEdit(this), "MemoSortie");
    MemoSortie->setReadOnly(true);
    MemoSortie->hide();
    BAnnuler = named(new QPushButton(text("BAnnuler"), this), "BAnnuler");
    BQuitter = named(new QPushButton(Captions(kSection).shared(QStringLiteral("BQuitter")), this), "BQuitter");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LEtat);
    layout->addWidget(ProgressBar1);
    layout->addWidget(MemoSortie, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BAnnuler);
    buttons->addStretch(1);
    buttons->addWidget(BQuitter);
    layout->addLayout(buttons);
    resize(520, 140);

    m_download = new LotwDownload(this);
    m_upload = new TqslUpload(this);
    connect(BAnnuler, &QPushButton::clicked, this, [this] { cancel(); });
    connect(BQuitter, &QPushButton::clicked, this, &QWidget::close);
    connect(m_download, &LotwDownload::progress, this, [this](qint64 received, qint64 total) {
        // Without a known total the bar keeps moving. With one it counts in thousandths: 250000 of
        // 1000000 bytes gives 250.
        if (total > 0) {
            ProgressBar1->setRange(0, 1000);
            ProgressBar1->setValue(int(received * 1000 / total));
        }
        setState(text("LTelechargement").arg(received / 1024));
    });
    connect(m_download, &LotwDownload::finished, this, &TFLotw::downloaded);
    connect(m_upload, &TqslUpload::output, this, [this](const QString &out) {
        MemoSortie->show();
        // insertPlainText() writes at the cursor, which a click in the text may have moved, so it
        // is put back at the end first.
        MemoSortie->moveCursor(QTextCursor::End);
        MemoSortie->insertPlainText(out);
    });
    connect(m_upload, &TqslUpload::finished, this, [this](const TqslUpload::Result &r) {
        using Stage = TqslUpload::Result::Stage;
        ProgressBar1->setRange(0, 1);
        ProgressBar1->setValue(1);
        BAnnuler->setEnabled(false);
        QStringList lines;
        switch (r.stage) {
        case Stage::NothingToUpload:
            lines << text("LRienAEnvoyer");
            break;
        case Stage::ReadFailed:
            lines << text("LErreurLog").arg(r.error);
            break;
        case Stage::NotStarted:
            lines << text("LTqslDemarrage").arg(r.error);
            break;
        case Stage::Crashed:
            lines << text("LTqslPlante");
            break;
        case Stage::Cancelled:
            lines << text("LEnvoiAnnule");
            break;
        case Stage::Exited:
            lines << text("LTqslCode").arg(r.exitCode).arg(Captions(kSection).text(TqslUpload::statusKey(r.exitCode)));
            break;
        }
        // The count of marked rows decides first. The "not marked" line is left out when there was
        // nothing to upload or the log could not be read, since no row was sent then.
        if (r.marked > 0)
            lines << text("LMarquees").arg(r.marked);
        else if (r.stage != Stage::NothingToUpload && r.stage != Stage::ReadFailed)
            lines << text("LNonMarquees");
        // An exit code that calls for marking can still come with an error, which gets a line of
        // its own.
        if (r.stage == Stage::Exited && TqslUpload::marksRows(r.exitCode) && !r.error.isEmpty())
            lines << text("LMarquageEchec").arg(r.error);
        setState(lines.join(QLatin1Char('\n')));
    });
}

TFLotw::~TFLotw()
{
    // The worker uses m_stopSync and writes m_summary, so these members must outlive it. The flag
    // asks it to stop and wait() blocks until it has. The thread has no parent, hence the delete.
    m_stopSync = true;
    if (m_sync) {
        m_sync->wait();
        delete m_sync;
    }
}

// m_sync stays set until synced() clears it, so a thread that has ended but whose result is not
// yet handled still counts as busy.
bool TFLotw::busy() const { return m_download->running() || m_upload->running() || m_sync || m_waitingForPassword; }

QString TFLotw::stateText() const { return LEtat->text(); }

void TFLotw::setState(const QString &t) { LEtat->setText(t); }

void TFLotw::fail(const QString &t)
{
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    BAnnuler->setEnabled(false);
    setState(t);
}

void TFLotw::startDownload()
{
    if (busy())
        return;
    const IniFile config = openConfig();
    LotwDownload::Request request;
    request.reportUrl = QUrl(readConfigText(config, ConfigKey::LotwReportUrl).trimmed());
    request.user = readConfigText(config, ConfigKey::LotwUser).trimmed();
    // An empty or malformed date gives an invalid QDate, and the state line then uses the LTout
    // caption instead of naming a start date.
    request.since = QDate::fromString(readConfigText(config, ConfigKey::LotwLastSync).trimmed(), Qt::ISODate);
    // Text that is no number converts to 0, so the floor also covers a missing setting: "250"
    // becomes 1000 ms, "30000" stays.
    request.timeoutMs = qMax(1000, readConfigText(config, ConfigKey::LotwTimeoutMs).toInt());
    setWindowTitle(text("FenCap"));
    BAnnuler->setEnabled(true);
    ProgressBar1->setRange(0, 0);
    if (request.user.isEmpty()) {
        fail(text("LSansUtilisateur"));
        return;
    }
    // Set before the read, so that an answer given during the call itself would still leave the
    // flag cleared.
    m_waitingForPassword = true;
    QPointer<TFLotw> self(this);
    // The lambda is mutable because it adds the password to its own copy of the request. The
    // QPointer turns null if the dialog is destroyed before the answer comes.
    SecretStore::current().read(LotwSecretKey(request.user), [self, request](const SecretStore::Result &r) mutable {
        if (!self)
            return;
        self->m_waitingForPassword = false;
        if (!r.ok || r.value.isEmpty()) {
            self->fail(text("LSansMotDePasse").arg(r.error));
            return;
        }
        request.password = r.value;
        self->setState(request.since.isValid() ? text("LDepuis").arg(request.since.toString(Qt::ISODate))
                                               : text("LTout"));
        self->m_download->start(request);
    });
}

void TFLotw::downloaded(const DownloadResult &result, bool cancelled)
{
    if (cancelled) {
        fail(text("LAnnule"));
        return;
    }
    if (!result.ok) {
        fail(text("LEchec").arg(result.error));
        return;
    }
    setState(text("LRapprochement"));
    ProgressBar1->setRange(0, 0);
    // An earlier cancel() leaves the flag set, and the new run would see it at its first check.
    m_stopSync = false;
    m_summary.reset();
    // The body and the texts are captured by value here, before the thread starts, because the
    // result is only a reference that ends with this call.
    m_sync = QThread::create([this, body = result.body, texts = lotw::SkipTexts::fromLanguageFile()] {
        lotw::ReportSync sync(logDatabasePath(), texts);
        m_summary = sync.run(body, [this] { return m_stopSync.load(); });
    });
    // The signal is emitted from the worker thread and so is queued to the dialog's thread. It is
    // connected before start() so that a very short run is not missed.
    connect(m_sync, &QThread::finished, this, &TFLotw::synced);
    m_sync->start();
}

void TFLotw::synced()
{
    // finished is emitted shortly before the thread really ends. After wait() m_summary can be
    // read without a lock.
    m_sync->wait();
    m_sync->deleteLater();
    m_sync = nullptr;
    const lotw::SyncSummary summary = m_summary.value_or(lotw::SyncSummary{});
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(1);
    BAnnuler->setEnabled(false);
    // The date moves on only after a complete run. Otherwise the next query would skip
    // confirmations that were never matched.
    const bool succeeded = summary.refusal == lotw::Refusal::None && summary.error.isEmpty() && !summary.cancelled;
    if (succeeded) {
        // The next query asks only for what came since today.
        runGuarded(this, [] {
            IniFile config = openConfig();
            writeConfigText(config, ConfigKey::LotwLastSync, QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
        });
    }
    setState(lotw::summaryText(summary));
    if (summary.confirmed > 0)
        emit logChanged();
    // The summary belongs to this dialog's parent, so it stays open when the dialog closes. It is
    // shown for refused, failed and cancelled runs too.
    auto *window = new TFLotwSummary(summary, parentWidget());
    window->show();
    emit summaryShown(window);
}

void TFLotw::startUpload()
{
    if (busy())
        return;
    const IniFile config = openConfig();
    TqslUpload::Job job;
    job.program = readConfigText(config, ConfigKey::LotwTqsl);
    job.stationLocation = readConfigText(config, ConfigKey::LotwStation).trimmed();
    job.logPath = logDatabasePath();
    setWindowTitle(text("FenCapEnvoi"));
    BAnnuler->setEnabled(true);
    ProgressBar1->setRange(0, 0);
    MemoSortie->clear();
    if (TqslUpload::findProgram(job.program).isEmpty()) {
        fail(text("LTqslAbsent"));
        return;
    }
    if (job.stationLocation.isEmpty()) {
        fail(text("LSansLieu"));
        return;
    }
    setState(text("LEnvoiEnCours"));
    // Makes room for the output of tqsl: a height of 140 grows to 320, a taller window keeps its
    // size.
    resize(width(), qMax(height(), 320));
    m_upload->start(job);
}

// Stops whichever phase is running without asking which one it is. The final state text comes from
// the handler that ends that phase.
void TFLotw::cancel()
{
    BAnnuler->setEnabled(false);
    m_download->cancel();
    m_upload->cancel();
    m_stopSync = true;
}

// Escape arrives here. QDialog's own reject() sends no close event, so going through close() is
// what makes closeEvent() cancel the job.
void TFLotw::reject() { close(); }

// QDialog::closeEvent() is not called, as it would call reject(), which here calls close() again.
void TFLotw::closeEvent(QCloseEvent *event)
{
    cancel();
    event->accept();
}
