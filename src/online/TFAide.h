#pragma once

#include "online/WebPageView.h"

#include <QWidget>


// The help window: the help page of the configured language.
class TFAide : public QWidget {
    Q_OBJECT
public:
    explicit TFAide(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormActivate();

    WebPageView m_view;
};
