#pragma once

#include "online/WebPageView.h"

#include <QUrl>
#include <QWidget>

class QPushButton;

// The band pages window: the HamSpots pages of digital-mode activity, one per band.
class TFweb : public QWidget {
    Q_OBJECT
public:
    explicit TFweb(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void BWebClick(const QString &band);
    void BitBtn1Click();
    void BitBtn2Click();

    WebPageView m_view;
    QUrl m_base;
};
