#pragma once

#include <QWidget>
#include <atomic>

class QLabel;
class QProgressBar;
class QThread;

// Adds the missing indexes of a large log in the background, with its progress in a small
// window of its own; the program works on the log meanwhile. The indexes the windows read as
// soon as they open come first (startupIndexesReady() then). The window closes itself when the
// indexes are there, and stays with the reason when they could not be added.
class TFIndexLog : public QWidget {
    Q_OBJECT
public:
    explicit TFIndexLog(QWidget *parent = nullptr);
    ~TFIndexLog() override;

    // Starts the build for `path`; it ends with finished().
    void start(const QString &path);
    // The indexes the windows read at once are there (or none was missing).
    bool isStartupReady() const { return m_startupReady; }

signals:
    void startupIndexesReady();
    void finished(const QString &error);

private:
    void showProgress(int done, int total);
    void done(const QString &error);

    QLabel *LIndexation;
    QProgressBar *PBIndexation;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    QString m_path;
    int m_startupMissing = 0;
    bool m_startupReady = false;
};
