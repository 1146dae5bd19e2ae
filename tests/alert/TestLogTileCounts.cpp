#include "alert/LogTileCounts.h"
#include "common/TestDataTree.h"
#include "log/WorkedBefore.h"
#include "settings/KelvoranError.h"

#include <QtTest>

class TestLogTileCounts : public QObject {
    Q_OBJECT
private slots:
    void unreadableLogAnswersUnknownOnceTold();
};

void TestLogTileCounts::unreadableLogAnswersUnknownOnceTold()
{
    TestDataTree tree;
    tree.writeFile(QStringLiteral("sqlite/log.sqlite"), QByteArray(8192, 'x'));
    WorkedBefore log(tree.file(QStringLiteral("sqlite/log.sqlite")));
    LogTileCounts counts(log);
    const QString call = QStringLiteral("K1ABC"), mode = QStringLiteral("FT8"), band = QStringLiteral("20m");

    // Without a handler the failure reaches the decode's caller (its "ERROR : " line).
    QVERIFY_THROWS_EXCEPTION(KelvoranError, counts.CountWorked(QStringLiteral("CALL"), call, mode, band, QStringLiteral("291")));

    // With one, every count answers unknown (-1) and the handler hears why.
    QStringList told;
    counts.setLogFailureHandler([&](const QString &error) { told << error; });
    QCOMPARE(counts.CountWorked(QStringLiteral("CALL"), call, mode, band, QStringLiteral("291")), -1);
    QCOMPARE(counts.CountConfirmed(QStringLiteral("DXCC"), QStringLiteral("291"), mode, band), -1);
    QCOMPARE(counts.CountWorkedSquare(QStringLiteral("GRIDSQUARE"), QStringLiteral("FN42"), mode, band), -1);
    QCOMPARE(counts.CountCallConfirmed(call, mode, band, QStringLiteral("Y")), -1);
    QCOMPARE(told.size(), 4);
    QVERIFY2(told.first().contains(QStringLiteral("not a database")), qPrintable(told.first()));
}

QTEST_GUILESS_MAIN(TestLogTileCounts)
#include "TestLogTileCounts.moc"
