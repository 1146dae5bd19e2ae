/*
 * Checks the three outcomes of SingleInstance::claim(): First, Raised when a running copy answers,
 * and NoAnswer when the lock is held but nobody listens. Lock and server name depend on the
 * folder, so each test uses its own temporary one. All copies live in the test process.
 */
#include "settings/SingleInstance.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartRaisesTheFirst();
    void otherFoldersRunSideBySide();
    void lockOfACrashedCopyIsTakenOver();
    void liveLockWithoutAnswer();
};

void TestSingleInstance::secondStartRaisesTheFirst()
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QCOMPARE(first.claim(), SingleInstance::Outcome::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    // Two rounds show that the first copy goes on listening after it has been raised once.
    for (int start = 1; start <= 2; ++start) {
        SingleInstance second(folder.path());
        QCOMPARE(second.claim(), SingleInstance::Outcome::Raised);
        // The signal may arrive after claim() has returned, so the event loop has to run while
        // waiting.
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), start, 30000);
    }
}

void TestSingleInstance::otherFoldersRunSideBySide()
{
    QTemporaryDir one, two;
    SingleInstance a(one.path()), b(two.path());
    QCOMPARE(a.claim(), SingleInstance::Outcome::First);
    QCOMPARE(b.claim(), SingleInstance::Outcome::First);
    QVERIFY(SingleInstance::serverName(one.path()) != SingleInstance::serverName(two.path()));
    // The same folder by another spelling is the same program.
    QCOMPARE(SingleInstance::serverName(one.path() + QStringLiteral("/.")), SingleInstance::serverName(one.path()));
}

void TestSingleInstance::lockOfACrashedCopyIsTakenOver()
{
    // A lock file naming a process that has ended, as a crash leaves it.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    QVERIFY(gone.waitForFinished(60000));
    const qint64 pid = gone.processId() ? gone.processId() : 999999;
    QTemporaryDir folder;
    QFile lock(SingleInstance::lockPath(folder.path()));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // These are the lines QLockFile writes: process id, program name and host. The host must be
    // this machine, as a process id says nothing about another one.
    lock.write(QByteArray::number(pid) + "\nkelvoran\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    SingleInstance next(folder.path());
    QCOMPARE(next.claim(), SingleInstance::Outcome::First);
    // The copy that took over must also listen, not just hold the lock.
    SingleInstance after(folder.path());
    QCOMPARE(after.claim(), SingleInstance::Outcome::Raised);
}

void TestSingleInstance::liveLockWithoutAnswer()
{
    // A live copy holds the lock but has no socket (stuck before listening): the start stops
    // and can name the process.
    QTemporaryDir folder;
    QLockFile held(SingleInstance::lockPath(folder.path()));
    QVERIFY(held.tryLock(0));
    SingleInstance second(folder.path());
    QCOMPARE(second.claim(), SingleInstance::Outcome::NoAnswer);
    // The lock was taken by this test itself, so the owner is its own process id.
    QCOMPARE(second.ownerPid(), QCoreApplication::applicationPid());
}

QTEST_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
