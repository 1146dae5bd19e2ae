#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QProcess;
class QWidget;
class QWindow;

// The page view of the windows that show web pages. The web engine runs in the program's web
// page helper (kelvoran-web, beside the executable), started when the window opens and drawing
// the page inside the view; this process loads no part of the engine and no OpenGL library.
// When the helper is missing or cannot run, the view holds a text that says why. The view
// widget's object name is "WebBrowser".
class WebPageView : public QObject {
    Q_OBJECT
public:
    explicit WebPageView(QWidget *parent);
    ~WebPageView() override;

    QWidget *widget() const { return m_widget; }
    bool showsPages() const { return m_pages; }

    void load(const QUrl &url);
    // The page asked for last, then the one the helper shows (it follows the links followed).
    QUrl url() const { return m_url; }
    QString title() const { return m_title; }
    // The factor asked for last, and the one the helper reports it shows.
    qreal zoomFactor() const { return m_zoom; }
    qreal shownZoomFactor() const { return m_shownZoom; }
    void setZoomFactor(qreal factor);

    // A folder searched for the helper before the executable's own (the tests' build folder).
    static void setHelperFolder(const QString &folder);
    static constexpr const char *kHelperFile = "kelvoran-web";

signals:
    void loadFinished(bool ok);

private:
    void startHelper(const QString &program);
    void readHelper();
    void sendSize();
    void send(const QByteArray &word, const QByteArray &argument);
    void showProblem(const QString &reason);

    QWidget *m_widget;
    QWindow *m_host = nullptr;
    QWidget *m_container = nullptr;
    QProcess *m_helper = nullptr;
    QByteArray m_received;
    bool m_pages = false;
    QUrl m_url;
    QString m_title;
    qreal m_zoom = 1.0;
    qreal m_shownZoom = 1.0;
};
