#include "alert/BoardClearing.h"
#include "settings/Clock.h"

#include <QTest>

namespace {

// 12:34 UTC plus the given seconds (may run into the next minutes).
QDateTime at(double seconds)
{
    return QDateTime(QDate(2026, 12, 15), QTime(12, 34), Qt::UTC).addMSecs(qint64(seconds * 1000));
}

} // namespace

class TestBoardClearing : public QObject {
    Q_OBJECT
private slots:
    void boundaries_data();
    void boundaries();
    void oneMinuteOfTicks_data();
    void oneMinuteOfTicks();
    void secondLabel();
    void programClockIsReadWhenNoneIsGiven();
};

void TestBoardClearing::boundaries_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("previous"); // negative: no previous tick
    QTest::addColumn<double>("now");
    QTest::addColumn<bool>("clear");
    QTest::newRow("FT8 tick in second 11") << "FT8" << 10.5 << 11.5 << true;
    QTest::newRow("FT8 tick on the very start of 26") << "FT8" << 25.999 << 26.0 << true;
    QTest::newRow("FT8 second tick in the same second") << "FT8" << 11.2 << 11.9 << false;
    QTest::newRow("FT8 tick from the start of 26") << "FT8" << 26.0 << 26.999 << false;
    QTest::newRow("FT8 busy second skipped 41") << "FT8" << 40.9 << 42.1 << true;
    QTest::newRow("FT8 56") << "FT8" << 55.5 << 56.5 << true;
    QTest::newRow("FT8 old second 13 no more") << "FT8" << 12.5 << 13.5 << false;
    QTest::newRow("FT8 old second 58 no more") << "FT8" << 57.5 << 58.5 << false;
    QTest::newRow("FT8 long gap between boundaries") << "FT8" << 12.0 << 25.9 << false;
    QTest::newRow("FT8 gap over a minute") << "FT8" << 12.0 << 75.0 << true;
    QTest::newRow("FT8 across the minute") << "FT8" << 59.5 << 71.2 << true;
    QTest::newRow("FT8 first tick in 11") << "FT8" << -1.0 << 11.0 << true;
    QTest::newRow("FT8 first tick elsewhere") << "FT8" << -1.0 << 12.0 << false;
    QTest::newRow("FT8 clock set back into 41") << "FT8" << 50.0 << 41.3 << true;
    QTest::newRow("FT8 clock set back elsewhere") << "FT8" << 50.0 << 45.0 << false;
    QTest::newRow("JT65 48") << "JT65" << 47.5 << 48.5 << true;
    QTest::newRow("JT9 48") << "JT9" << 47.5 << 48.5 << true;
    QTest::newRow("JT9 skipped 48") << "JT9" << 47.9 << 49.1 << true;
    QTest::newRow("JT65 not at FT8 seconds") << "JT65" << 10.5 << 11.5 << false;
    QTest::newRow("JT65 second tick in 48") << "JT65" << 48.1 << 48.8 << false;
    QTest::newRow("JT65 past minute end") << "JT65" << 59.5 << 60.5 << false;
    QTest::newRow("no mode never") << "" << 47.5 << 48.5 << false;
    QTest::newRow("no mode at 11") << "" << 10.5 << 11.5 << false;
    QTest::newRow("other mode never") << "FT4" << 10.0 << 80.0 << false;
    QTest::newRow("mode name is exact") << "ft8" << 10.5 << 11.5 << false;
}

void TestBoardClearing::boundaries()
{
    QFETCH(QString, mode);
    QFETCH(double, previous);
    QFETCH(double, now);
    ManualClock clock;
    BoardClearing clearing(&clock);
    if (previous >= 0) {
        clock.now = at(previous);
        clearing.tick(mode);
    }
    clock.now = at(now);
    QTEST(clearing.tick(mode), "clear");
}

void TestBoardClearing::oneMinuteOfTicks_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<QList<int>>("clearedAt");
    // A late timer (1.7 s between ticks skips seconds 11, 26 and 48) still clears once per
    // period, one second late, and a fast one never clears twice.
    QTest::newRow("FT8 every second") << "FT8" << 1000 << QList<int>{11, 26, 41, 56};
    QTest::newRow("FT8 every 0.4 s") << "FT8" << 400 << QList<int>{11, 26, 41, 56};
    QTest::newRow("FT8 every 1.7 s") << "FT8" << 1700 << QList<int>{12, 27, 41, 56};
    QTest::newRow("JT65 every second") << "JT65" << 1000 << QList<int>{48};
    QTest::newRow("JT9 every 1.7 s") << "JT9" << 1700 << QList<int>{49};
}

void TestBoardClearing::oneMinuteOfTicks()
{
    QFETCH(QString, mode);
    QFETCH(int, stepMs);
    ManualClock clock;
    BoardClearing clearing(&clock);
    QList<int> cleared;
    const QDateTime start = at(0.2);
    for (qint64 ms = 0; ms < 60000; ms += stepMs) {
        clock.now = start.addMSecs(ms);
        if (clearing.tick(mode))
            cleared << clock.now.time().second();
    }
    QTEST(cleared, "clearedAt");
}

void TestBoardClearing::secondLabel()
{
    ManualClock clock(at(7.9));
    BoardClearing clearing(&clock);
    clearing.tick("");
    QCOMPARE(clearing.secondText(), QStringLiteral("07"));
    clock.now = at(59.0);
    clearing.tick("FT8");
    QCOMPARE(clearing.secondText(), QStringLiteral("59"));
}

void TestBoardClearing::programClockIsReadWhenNoneIsGiven()
{
    ManualClock clock(at(48.2));
    Clock::install(&clock);
    BoardClearing clearing;
    const bool cleared = clearing.tick("JT65");
    Clock::install(nullptr);
    QVERIFY(cleared);
}

QTEST_GUILESS_MAIN(TestBoardClearing)
#include "TestBoardClearing.moc"
