/*
 * Adds missing log indexes on a worker thread and shows how far it is. The worker touches no
 * widget: it posts progress and the final result to the application's event loop, which calls
 * showProgress() and done() on the GUI thread. The destructor sets m_stop and waits, so the worker
 * cannot outlive the flag it points to.
 */
#include "log/TFIndexLog.h"

#include "log/LogDatabase.h"
#include "settings/Captions.h"
#include "settings/WindowSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

TFIndexLog::TFIndexLog(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FIndexLog"));
    setWindowTitle(QStringLiteral("Kelvoran"));
    auto *layout = new QVBoxLayout(this);
    LIndexation = named(new QLabel(this), "LIndexation");
    LIndexation->setWordWrap(true);
    PBIndexation = named(new QProgressBar(this), "PBIndexation");
    layout->addWidget(LIndexation);
    layout->addWidget(PBIndexation);
    resize(360, 90);
}

TFIndexLog::~TFIndexLog()
{
    if (m_thread) {
        m_stop = true; // the index being built is finished first
        m_thread->wait();
        delete m_thread;
    }
}

void TFIndexLog::start(const QString &path)
{
    m_path = path;
    const QStringList missing = missingLogIndexes(path);
    // Has to be set before the showProgress() call below, which compares with it. With 5 missing,
    // 2 of them for start-up, the signal goes out at done = 2; with none for start-up it goes out
    // within start(), so connect before calling that.
    m_startupMissing = int(std::count_if(missing.begin(), missing.end(), isStartupLogIndex));
    showProgress(0, int(missing.size()));
    QPointer<TFIndexLog> self(this);
    m_thread = QThread::create([self, path, stop = &m_stop] {
        const QString error = addLogIndexes(
            path,
            [self](int done, int total) {
                // Queued to qApp, so it may run after this window is gone; that is why self is
                // tested inside, on the GUI thread.
                QMetaObject::invokeMethod(qApp, [self, done, total] {
                    if (self)
                        self->showProgress(done, total);
                }, Qt::QueuedConnection);
            },
            stop);
        QMetaObject::invokeMethod(qApp, [self, error] {
            if (self)
                self->done(error);
        }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void TFIndexLog::showProgress(int done, int total)
{
    const Captions captions(QStringLiteral("Log"));
    LIndexation->setText(
        captions.text(QStringLiteral("LIndexation"), QStringLiteral("Indexation du log : %1 sur %2…"))
            .arg(done)
            .arg(total));
    PBIndexation->setRange(0, total);
    PBIndexation->setValue(done);
    // addLogIndexes() adds the start-up indexes first.
    if (!m_startupReady && done >= m_startupMissing) {
        m_startupReady = true;
        emit startupIndexesReady();
    }
}

void TFIndexLog::done(const QString &error)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    // Cleared on success and failure alike, and before finished(), so its receivers come after the
    // change. They must not delete the window directly, since members are used after the emit.
    setLogIndexBuildPending(m_path, false);
    emit finished(error);
    if (error.isEmpty()) {
        close();
        return;
    }
    // The next start tries again; the program works on without the indexes meanwhile.
    std::printf("Message d'erreur = %s\n", qPrintable(error));
    std::fflush(stdout);
    LIndexation->setText(error);
    show();
}
