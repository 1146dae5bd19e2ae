/*
 * Shows web pages drawn by a child process inside a window of this one. The constructor finds the
 * helper, builds the container around m_host and starts the helper with that window's id. Commands
 * then leave through send(), while readHelper() turns the answers into the address, title, shown
 * zoom and loadFinished(). m_pages is the switch for all of it: showProblem() clears it, nothing
 * sets it again, and later commands are dropped.
 */
#include "online/WebPageView.h"

#include "online/WebHelperWire.h"
#include "settings/Captions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {
// One folder for all views, created on first use. The constructor reads it once, so it must be set
// before a view is made.
QString &helperFolder()
{
    static QString folder;
    return folder;
}

// The helper's path, or the paths looked at when there is none.
QString findHelper(QStringList &looked)
{
    // The folder set by setHelperFolder() goes first and wins over the executable's own. Each path
    // that fails lands in looked, which becomes the reason shown to the user.
    QStringList folders{QCoreApplication::applicationDirPath()};
    if (!helperFolder().isEmpty())
        folders.prepend(helperFolder());
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QLatin1String(WebPageView::kHelperFile));
        if (QFileInfo(path).isExecutable())
            return path;
        looked << path;
    }
    return {};
}
} // namespace

WebPageView::WebPageView(QWidget *parent) : QObject(parent), m_widget(new QWidget(parent))
{
    m_widget->setObjectName(QStringLiteral("WebBrowser"));
    auto *layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    QStringList looked;
    const QString program = findHelper(looked);
    // Returning here leaves m_host, m_container and m_helper null, which is why the other methods
    // test them.
    if (program.isEmpty()) {
        showProblem(looked.join(QStringLiteral("; ")));
        return;
    }
    // The helper's page is drawn inside this window, which the view's layout sizes.
    m_host = new QWindow;
    // The container takes ownership of m_host, so the destructor does not delete it.
    m_container = QWidget::createWindowContainer(m_host, m_widget);
    m_container->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_container);
    connect(m_host, &QWindow::widthChanged, this, &WebPageView::sendSize);
    connect(m_host, &QWindow::heightChanged, this, &WebPageView::sendSize);
    // Set before startHelper(), whose first size message would otherwise be dropped by send(), and
    // where a failed start may already clear it again.
    m_pages = true;
    startHelper(program);
}

WebPageView::~WebPageView()
{
    if (!m_helper)
        return;
    // The helper ends when its input closes; it is stopped if it has not within a few seconds.
    // Nothing waits for it here.
    m_helper->disconnect(this);
    // Closing the input is the helper's signal to quit. The view's slots are disconnected before
    // that, so this exit is not reported as a problem.
    m_helper->closeWriteChannel();
    // Given to the application, or it would be destroyed with this view, and destroying a running
    // QProcess kills it and waits.
    m_helper->setParent(QCoreApplication::instance());
    QObject::connect(m_helper, &QProcess::finished, m_helper, &QObject::deleteLater);
    // The helper is the timer's context: once it has ended and been deleted, the timer does
    // nothing.
    QTimer::singleShot(5000, m_helper, [helper = m_helper] { helper->kill(); });
}

void WebPageView::startHelper(const QString &program)
{
    m_helper = new QProcess(this);
    // The helper's error text goes to this program's own error output, leaving standard output to
    // the messages.
    m_helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_helper, &QProcess::readyReadStandardOutput, this, &WebPageView::readHelper);
    connect(m_helper, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            showProblem(m_helper->program() + QStringLiteral(": ") + m_helper->errorString());
    });
    connect(m_helper, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // A crash is already reported by errorOccurred. A normal exit while the view lives has no
        // other report, and it also means the pages are gone.
        if (status == QProcess::NormalExit)
            showProblem(m_helper->program() + QStringLiteral(": exit %1").arg(code));
    });
    // winId() creates the native window if there is none yet, so the helper gets a window that
    // exists.
    m_helper->start(program, {QStringLiteral("--parent"), QString::number(m_host->winId())});
    // Size changes before this point had no helper to go to. QProcess keeps the written line until
    // the child can read it.
    sendSize();
}

void WebPageView::readHelper()
{
    // A read can end in the middle of a line; the rest stays in m_received until the next read
    // completes it.
    m_received.append(m_helper->readAllStandardOutput());
    for (const webhelper::Message &m : webhelper::takeMessages(m_received)) {
        if (m.word == "url") {
            m_url = QUrl::fromEncoded(m.argument);
        } else if (m.word == "title") {
            m_title = QString::fromUtf8(m.argument);
        } else if (m.word == "zoom") {
            bool ok = false;
            const double factor = m.argument.toDouble(&ok);
            if (ok)
                m_shownZoom = factor;
        } else if (m.word == "loaded") {
            emit loadFinished(m.argument == "1");
        }
    }
}

void WebPageView::sendSize()
{
    // Either dimension changing sends both, as the helper accepts only a pair of positive numbers.
    if (m_host)
        send("size", QByteArray::number(m_host->width()) + ' ' + QByteArray::number(m_host->height()));
}

void WebPageView::send(const QByteArray &word, const QByteArray &argument)
{
    if (m_pages && m_helper)
        m_helper->write(webhelper::line(word, argument));
}

void WebPageView::load(const QUrl &url)
{
    if (!m_pages)
        return;
    // Set at once, so url() answers with the page asked for until the helper reports another.
    m_url = url;
    send("load", url.toEncoded());
}

void WebPageView::setZoomFactor(qreal factor)
{
    if (!m_pages)
        return;
    // Only the asked factor changes here; m_shownZoom waits for the helper's reply.
    m_zoom = factor;
    send("zoom", QByteArray::number(factor));
}

// The window stays usable without pages: its text says why there are none.
void WebPageView::showProblem(const QString &reason)
{
    m_pages = false;
    if (m_container)
        m_container->hide();
    // The label itself, found by its object name, is the record that a reason has been given.
    if (m_widget->findChild<QLabel *>(QStringLiteral("WebProblem")))
        return; // the first reason stays (a crash is followed by the end of the process)
    const QString text = Captions(QStringLiteral("Generale"))
                             .text(QStringLiteral("NoWebView"), QStringLiteral("Web pages cannot be shown: the web module is missing or cannot be loaded (%1)."))
                             .arg(reason);
    auto *label = new QLabel(text, m_widget);
    label->setObjectName(QStringLiteral("WebProblem"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(12);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_widget->layout()->addWidget(label);
}

void WebPageView::setHelperFolder(const QString &folder) { helperFolder() = folder; }
