#pragma once

#include "log/LotwSync.h"

#include <QDialog>
#include <optional>

class LotwDownload;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
class TqslUpload;
struct DownloadResult;

// LoTW's two jobs, one at a time, in a window that never waits for them: the download of the
// confirmations (the report query with the user name of the preferences and the password of
// the secret store, the matching on a thread of its own, then the summary window), and the
// upload of the QSOs not uploaded yet through tqsl (its output and exit code shown here).
// Cancel stops either; closing the window cancels too.
class TFLotw : public QDialog {
    Q_OBJECT
public:
    explicit TFLotw(QWidget *parent = nullptr);
    ~TFLotw() override;

    void startDownload();
    void startUpload();
    bool busy() const;
    QString stateText() const;

signals:
    // Rows of the log were confirmed: the log window and the statistics read it again.
    void logChanged();
    // The summary window of a sync was opened.
    void summaryShown(QWidget *window);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void downloaded(const DownloadResult &result, bool cancelled);
    void synced();
    void fail(const QString &text);
    void setState(const QString &text);
    void cancel();

    QLabel *LEtat;
    QProgressBar *ProgressBar1;
    QPlainTextEdit *MemoSortie;
    QPushButton *BAnnuler, *BQuitter;
    LotwDownload *m_download;
    TqslUpload *m_upload;
    QThread *m_sync = nullptr;
    std::optional<lotw::SyncSummary> m_summary;
    std::atomic<bool> m_stopSync{false};
    bool m_waitingForPassword = false;
};
