#include "online/WebPageView.h"

#include "settings/Captions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QVariant>
#include <QWidget>

namespace {
using CreateView = QWidget *(*)(QWidget *parent);

QString &moduleFolder()
{
    static QString folder;
    return folder;
}

// The module's view maker, or the reason there is none. A module once loaded stays loaded; a
// failure is tried again at the next window (the file may have been put back meanwhile).
CreateView viewMaker(QString &error)
{
    static CreateView create = nullptr;
    if (create)
        return create;
    QStringList folders{QCoreApplication::applicationDirPath()};
    if (!moduleFolder().isEmpty())
        folders.prepend(moduleFolder());
    QStringList problems;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QLatin1String(WebPageView::kModuleFile));
        if (!QFile::exists(path)) {
            problems << path;
            continue;
        }
        QLibrary library(path);
        create = reinterpret_cast<CreateView>(library.resolve("kelvoran_create_web_view"));
        if (create)
            return create;
        problems << library.errorString();
    }
    error = problems.join(QStringLiteral("; "));
    return nullptr;
}

QWidget *makeView(QWidget *parent, bool &pages)
{
    QString error;
    if (CreateView create = viewMaker(error)) {
        if (QWidget *view = create(parent)) {
            pages = true;
            return view;
        }
        error = QStringLiteral("the web engine made no view");
    }
    pages = false;
    const QString text = Captions(QStringLiteral("Generale"))
                             .text(QStringLiteral("NoWebView"), QStringLiteral("Web pages cannot be shown: the web module is missing or cannot be loaded (%1)."))
                             .arg(error);
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(12);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

WebPageView::WebPageView(QWidget *parent) : m_widget(makeView(parent, m_pages))
{
    m_widget->setObjectName(QStringLiteral("WebBrowser"));
}

// The engine's view is reached through its properties: this program links no part of the engine.
void WebPageView::load(const QUrl &url)
{
    if (m_pages)
        m_widget->setProperty("url", url);
}

QUrl WebPageView::url() const { return m_pages ? m_widget->property("url").toUrl() : QUrl(); }

qreal WebPageView::zoomFactor() const { return m_pages ? m_widget->property("zoomFactor").toReal() : 1.0; }

void WebPageView::setZoomFactor(qreal factor)
{
    if (m_pages)
        m_widget->setProperty("zoomFactor", factor);
}

void WebPageView::setModuleFolder(const QString &folder) { moduleFolder() = folder; }
