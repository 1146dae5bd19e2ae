#pragma once

#include "online/ReferenceUpdate.h"

#include <QWidget>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

// The "Update reference data" window: the date of each source, a progress bar, the Download,
// Cancel and Close buttons, and what the last update gave (or why it failed; nothing changed
// then). Opening it downloads nothing. A country file refused for what it loses can be installed
// anyway with "Install anyway".
class TFRefData : public QWidget {
    Q_OBJECT
public:
    explicit TFRefData(QWidget *parent = nullptr);
    ~TFRefData() override;

    ReferenceUpdate *updater() const { return m_update; }
    bool running() const { return m_update->running(); }

public slots:
    void startUpdate(); // ignored while one runs
    void showDates();

signals:
    void updated(); // the new files are in place

private:
    void begin(bool acceptLosses);
    void onProgress(ReferenceUpdate::Step step, qint64 received, qint64 total);
    void onFinished(bool ok, const QString &message);

    QNetworkAccessManager *m_manager;
    ReferenceUpdate *m_update;
    QLabel *LDates, *LEtat;
    QProgressBar *ProgressBar1;
    QPushButton *BMajRef, *BAnnulRef, *BFermer;
    QPushButton *BForcer; // shown after a country file was refused for what it loses
};
