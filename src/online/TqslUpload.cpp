/*
 * Carries one upload at a time from the log to tqsl without blocking the caller. start() reads the
 * pending QSOs on a worker thread, whose finished slot either ends the job or calls run(), which
 * writes a temporary ADIF file and starts tqsl on it. The process's slots collect its output, mark
 * the rows when the exit code allows it and call end(). m_busy stays set from start() to end(),
 * and m_cancelled is looked at only when a stage finishes.
 */
#include "online/TqslUpload.h"

#include "log/LotwUploads.h"
#include "settings/KelvoranError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

// A blank setting means "tqsl". Text with a slash is taken as a path and must name an executable
// file; a bare name is looked up in PATH. The path returned is absolute because run() gives the
// child another working directory.
QString TqslUpload::findProgram(const QString &configured)
{
    const QString program = configured.trimmed().isEmpty() ? QStringLiteral("tqsl") : configured.trimmed();
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

QStringList TqslUpload::arguments(const QString &stationLocation, const QString &file)
{
    // Each entry reaches tqsl as one argument, so a station location with spaces needs no quotes.
    return {QStringLiteral("-d"), QStringLiteral("-u"), QStringLiteral("-a"), QStringLiteral("compliant"),
            QStringLiteral("-x"), QStringLiteral("-l"), stationLocation, file};
}

bool TqslUpload::marksRows(int exitCode) { return exitCode == 0 || exitCode == 8 || exitCode == 9; }

QString TqslUpload::statusKey(int exitCode)
{
    // Code 9 gives "LTqsl9"; 12, or the -1 of a Result whose tqsl never ran, gives "LTqslAutre".
    if (exitCode >= 0 && exitCode <= 11)
        return QStringLiteral("LTqsl%1").arg(exitCode);
    return QStringLiteral("LTqslAutre");
}

TqslUpload::TqslUpload(QObject *parent) : QObject(parent) {}

TqslUpload::~TqslUpload()
{
    if (m_process) {
        // Disconnected first, or waitForFinished() would deliver finished() to a slot of an object
        // being destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    if (m_reader) {
        // A QThread must not be destroyed while it runs, so this waits, without a limit, for the
        // log to be read.
        m_reader->wait();
        delete m_reader;
    }
}

void TqslUpload::start(const Job &job)
{
    // A second call during a job is dropped and gets no finished() of its own.
    if (m_busy)
        return;
    m_busy = true;
    m_cancelled = false;
    m_job = job;
    m_output.clear();
    // The log read on a thread of its own: a large log takes a moment.
    auto pending = std::make_shared<lotw::PendingUpload>();
    // Both lambdas share these two objects. The worker uses no member, only its copy of the path,
    // and the slot reads the results after the thread has finished, so no lock is needed.
    auto error = std::make_shared<QString>();
    m_reader = QThread::create([pending, error, path = job.logPath] {
        try {
            *pending = lotw::pendingUploads(path);
        } catch (const KelvoranError &e) {
            *error = e.message();
        }
    });
    connect(m_reader, &QThread::finished, this, [this, pending, error] {
        m_reader->wait();
        m_reader->deleteLater();
        m_reader = nullptr;
        // A read error is reported even when the job was cancelled meanwhile. Cancelling does not
        // interrupt the read; it takes effect here, before tqsl is started.
        if (!error->isEmpty()) {
            Result r;
            r.stage = Result::Stage::ReadFailed;
            r.error = *error;
            end(r);
        } else if (m_cancelled) {
            Result r;
            r.stage = Result::Stage::Cancelled;
            end(r);
        } else if (pending->ids.isEmpty()) {
            Result r;
            r.stage = Result::Stage::NothingToUpload;
            end(r);
        } else {
            run(pending->ids, pending->adif);
        }
    });
    m_reader->start();
}

void TqslUpload::run(const QList<qint64> &ids, const QByteArray &adif)
{
    Result failed;
    failed.stage = Result::Stage::NotStarted;
    // Kept for the finished slot, so that the rows marked are exactly those exported, whatever was
    // added to the log meanwhile.
    m_ids = ids;
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelvoran-lotw-XXXXXX"));
    const QString file = m_dir->filePath(QStringLiteral("kelvoran-lotw.adi"));
    QFile out(file);
    // flush() pushes buffered bytes out, so a full disk shows here and not as a truncated file
    // given to tqsl.
    if (!m_dir->isValid() || !out.open(QIODevice::WriteOnly) || out.write(adif) != adif.size() || !out.flush()) {
        failed.error = m_dir->isValid() ? out.errorString() : m_dir->errorString();
        end(failed);
        return;
    }
    out.close();
    const QString program = findProgram(m_job.program);
    if (program.isEmpty()) {
        failed.error = m_job.program;
        end(failed);
        return;
    }
    auto *process = new QProcess(this);
    m_process = process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(m_dir->path());
    connect(process, &QProcess::readyRead, this, [this, process] {
        const QString text = QString::fromLocal8Bit(process->readAll());
        m_output += text;
        emit output(text);
    });
    // A process that fails to start emits no finished(), so this slot has to end the job itself.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return; // the end comes with finished()
        Result r;
        r.stage = Result::Stage::NotStarted;
        r.error = process->errorString();
        process->deleteLater();
        end(r);
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        // Output still unread at the exit is taken before end() copies m_output into the result.
        const QString rest = QString::fromLocal8Bit(process->readAll());
        if (!rest.isEmpty()) {
            m_output += rest;
            emit output(rest);
        }
        process->deleteLater();
        Result r;
        r.sent = int(m_ids.size());
        r.exitCode = code;
        // Tested before the crash, because the kill() of cancel() also shows up as CrashExit.
        if (m_cancelled)
            r.stage = Result::Stage::Cancelled;
        else if (status == QProcess::CrashExit)
            r.stage = Result::Stage::Crashed;
        else
            r.stage = Result::Stage::Exited;
        if (r.stage == Result::Stage::Exited && marksRows(code)) {
            try {
                lotw::markUploaded(m_job.logPath, m_ids, QDateTime::currentDateTimeUtc().date());
                // Set only once markUploaded() has returned: if it throws, marked stays 0 beside
                // the count sent, and error says why.
                r.marked = int(m_ids.size());
            } catch (const KelvoranError &e) {
                r.error = e.message();
            }
        }
        end(r);
    });
    process->start(program, arguments(m_job.stationLocation, file));
}

void TqslUpload::end(Result result)
{
    result.output = m_output;
    // Cleared before the signal, so a slot of finished() may call start() again. Resetting m_dir
    // deletes the folder and its ADIF file.
    m_busy = false;
    m_dir.reset();
    emit finished(result);
}

void TqslUpload::cancel()
{
    if (!m_busy)
        return;
    // While the log is being read there is no process to kill, and the flag alone stops the job.
    m_cancelled = true;
    if (m_process)
        m_process->kill(); // finished() follows
}
