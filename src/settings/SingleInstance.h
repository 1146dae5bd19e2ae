#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per program folder. The first start holds a lock file in the folder and
// listens on a local socket named after the folder's path; a later start finds the lock held,
// asks the running copy to come to the front and goes. A lock left by a copy that crashed
// (its process is gone) is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,    // this copy runs: it holds the lock and answers later starts
        Raised,   // another copy runs from this folder and was asked to come to the front
        NoAnswer, // another live copy holds the lock but does not answer
    };

    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    Outcome claim();
    qint64 ownerPid() const { return m_ownerPid; } // the copy holding the lock, when not this one

    static QString lockPath(const QString &folder);
    static QString serverName(const QString &folder);

signals:
    // A later start of the program from the same folder.
    void raiseRequested();

private:
    bool askRunningCopy();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    qint64 m_ownerPid = 0;
};
