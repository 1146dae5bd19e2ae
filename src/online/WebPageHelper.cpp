// kelvoran-web: the program's web page helper, the only part of Kelvoran linked with the web
// engine. A window that shows web pages (WebPageView) starts it when it opens and drives it over
// its standard input; the helper draws the page inside that window (the X window named by
// --parent) and reports the page's address, title and loads on its standard output. The engine
// needs an OpenGL context shared from the start, which only this process pays for. The helper
// ends when its standard input closes (the window closed or the program ended).
#include "online/WebHelperWire.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// Keeps the view's native window inside the program's window: the engine recreates that native
// window when it adds its drawing surface (an OpenGL one), and the new one would be a window of
// its own.
class KeepInside : public QObject {
public:
    KeepInside(QWidget *view, WId parent) : m_view(view), m_parent(QWindow::fromWinId(parent))
    {
        m_view->installEventFilter(this);
        m_view->setAttribute(Qt::WA_NativeWindow);
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange && m_view->windowHandle() &&
            m_view->windowHandle()->parent() != m_parent)
            place();
        return false;
    }

private:
    void place()
    {
        m_view->winId();
        m_view->windowHandle()->setParent(m_parent);
        m_view->move(0, 0);
    }

    QWidget *m_view;
    QWindow *m_parent;
};

void say(const QByteArray &word, const QByteArray &argument)
{
    const QByteArray text = webhelper::line(word, argument);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    // The engine refuses to start its sandbox as root.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvoran")); // the engine's cache folder, as before

    WId parent = 0;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--parent"));
    if (at >= 0 && at + 1 < args.size())
        parent = WId(args.at(at + 1).toULongLong());

    QWebEngineView view;
    view.resize(640, 480);
    // Only an X server can place this window inside another program's window; elsewhere (the
    // tests' offscreen platform) the page is drawn in a window of its own.
    std::unique_ptr<KeepInside> inside;
    if (parent != 0 && QGuiApplication::platformName() == QLatin1String("xcb"))
        inside = std::make_unique<KeepInside>(&view, parent);
    QObject::connect(&view, &QWebEngineView::urlChanged, [](const QUrl &url) { say("url", url.toEncoded()); });
    QObject::connect(&view, &QWebEngineView::titleChanged, [](const QString &title) { say("title", title.toUtf8()); });
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool ok) { say("loaded", ok ? "1" : "0"); });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(chunk, n);
        for (const webhelper::Message &m : webhelper::takeMessages(pending)) {
            if (m.word == "load") {
                view.load(QUrl::fromEncoded(m.argument));
            } else if (m.word == "zoom") {
                bool ok = false;
                const double factor = m.argument.toDouble(&ok);
                if (ok)
                    view.setZoomFactor(factor);
                say("zoom", QByteArray::number(view.zoomFactor()));
            } else if (m.word == "size") {
                const QList<QByteArray> wh = m.argument.split(' ');
                if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
                    view.resize(wh[0].toInt(), wh[1].toInt());
            }
        }
    });
    view.show();
    return app.exec();
}
