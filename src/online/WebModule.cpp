// The program's web module: the only part of Kelvoran linked with the web engine, loaded when the
// first window showing web pages opens (WebPageView).
#include <QWebEngineView>

extern "C" Q_DECL_EXPORT QWidget *kelvoran_create_web_view(QWidget *parent)
{
    return new QWebEngineView(parent);
}
