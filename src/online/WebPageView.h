#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The page view of the windows that show web pages. The web engine is a large library, loaded
// from the program's web module (beside the executable) when the first of these windows opens,
// so that the program starts and runs without it. When the module cannot be loaded, the view is
// a text that says why. Either way the view's object name is "WebBrowser".
class WebPageView {
public:
    explicit WebPageView(QWidget *parent);

    QWidget *widget() const { return m_widget; }
    bool showsPages() const { return m_pages; }

    void load(const QUrl &url);
    QUrl url() const;
    qreal zoomFactor() const;
    void setZoomFactor(qreal factor);

    // A folder searched for the module before the executable's own (the tests' build folder).
    static void setModuleFolder(const QString &folder);
    static constexpr const char *kModuleFile = "libkelvoran_web.so";

private:
    QWidget *m_widget;
    bool m_pages;
};
