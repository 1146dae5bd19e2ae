#pragma once

#include <QWidget>

class QWebEngineView;

// The help window: the help page of the configured language.
class TFAide : public QWidget {
    Q_OBJECT
public:
    explicit TFAide(QWidget *parent = nullptr);

    QWebEngineView *view() const { return m_view; }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormActivate();

    QWebEngineView *m_view;
};
