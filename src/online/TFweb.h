#pragma once

#include <QUrl>
#include <QWidget>

class QPushButton;
class QWebEngineView;

// The band pages window: the HamSpots pages of digital-mode activity, one per band.
class TFweb : public QWidget {
    Q_OBJECT
public:
    explicit TFweb(QWidget *parent = nullptr);

    QWebEngineView *view() const { return m_view; }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void BWebClick(const QString &band);
    void BitBtn1Click();
    void BitBtn2Click();

    QWebEngineView *m_view;
    QUrl m_base;
};
