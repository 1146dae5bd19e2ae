#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include <QProcess>
class QTemporaryDir;
class QThread;

// "Upload to LoTW": the QSOs not uploaded yet are written to an ADIF file and signed and sent by
// tqsl in batch mode, a child process the window never waits for. Only when tqsl says the QSOs
// are on LoTW (its exit codes 0, 8 and 9: sent, or already there or outside the certificate's
// dates, so sending them again changes nothing) are the rows marked as uploaded; any other end
// marks nothing.
class TqslUpload : public QObject {
    Q_OBJECT
public:
    struct Job {
        QString program;         // [LoTW] Tqsl
        QString stationLocation; // [LoTW] StationLocation
        QString logPath;
    };
    struct Result {
        enum class Stage { NothingToUpload, ReadFailed, NotStarted, Crashed, Exited, Cancelled };
        Stage stage = Stage::Exited;
        int exitCode = -1;
        int sent = 0;   // QSOs in the file given to tqsl
        int marked = 0; // rows marked as uploaded
        QString output; // what tqsl wrote
        QString error;  // the log could not be read or marked, or tqsl could not be started
    };

    // The program's full path, empty when it is not installed.
    static QString findProgram(const QString &configured);
    static QStringList arguments(const QString &stationLocation, const QString &file);
    static bool marksRows(int exitCode);
    // The key of [LoTW] that says what an exit code means.
    static QString statusKey(int exitCode);

    explicit TqslUpload(QObject *parent = nullptr);
    ~TqslUpload() override;

    void start(const Job &job);
    void cancel();
    bool running() const { return m_busy; }

signals:
    void output(const QString &text);
    void finished(const TqslUpload::Result &result);

private:
    void run(const QList<qint64> &ids, const QByteArray &adif);
    void end(Result result);

    Job m_job;
    QList<qint64> m_ids;
    std::unique_ptr<QTemporaryDir> m_dir;
    QPointer<QProcess> m_process;
    QThread *m_reader = nullptr;
    QString m_output;
    bool m_busy = false;
    bool m_cancelled = false;
};
