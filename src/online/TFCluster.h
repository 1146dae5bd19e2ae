#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QTableWidget;
class QTimer;

// The cluster window: the latest DX-cluster spots of the HamQTH service in a grid, refreshed
// by a band button and, while the toggle is on, every minute.
class TFCluster : public QWidget {
    Q_OBJECT
public:
    explicit TFCluster(QWidget *parent = nullptr);
    ~TFCluster() override;

    QString band() const { return m_band; }
    QTimer *refreshTimer() const { return m_timer; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void bandClick(const QString &band);
    void ToggleBox1Click();
    void Timer1Timer();
    void refresh();
    void showSpots(const QList<QStringList> &rows);
    void showToggle();

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QTableWidget *m_grid;
    QPushButton *m_toggle;
    QLabel *m_status;
    QTimer *m_timer;
    QString m_limit;
    QString m_band;
    QString m_on, m_off; // the toggle's two captions
    int m_timeoutMs = 10000;
    quint64 m_sequence = 0; // only the latest refresh is shown
};
