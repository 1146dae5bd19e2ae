/*
 * Checks at which instants a mode's tick tells the caller to clear the board, with a hand-set
 * clock in place of real time. Two tests are driven by tables: one looks at a single tick, with or
 * without an earlier one, the other at a regular run of ticks over one to three minutes. Each row
 * builds its own clock and clearing object, so what a tick remembers never passes from row to row.
 * The last test covers the object built without a clock.
 */
#include "alert/BoardClearing.h"
#include "settings/Clock.h"

#include <QTest>

namespace {

// 12:34 UTC plus the given seconds (may run into the next minutes).
QDateTime at(double seconds)
{
    // Works in milliseconds so that fractions survive, and carries past the minute: at(75.0) is
    // 12:35:15.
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
    void programClockIsReadWhenNoneIsGiven();
};

void TestBoardClearing::boundaries_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("previous"); // negative: no previous tick
    QTest::addColumn<double>("now");
    QTest::addColumn<bool>("clear");
    QTest::newRow("FT8 tick in second 11") << "FT8" << 10.5 << 11.5 << true;
    // The boundary belongs to the later tick: 25.999 lies before it and 26.0 on it, so this
    // clears, while a next tick from 26.0 to 26.999 does not.
    QTest::newRow("FT8 tick on the very start of 26") << "FT8" << 25.999 << 26.0 << true;
    QTest::newRow("FT8 second tick in the same second") << "FT8" << 11.2 << 11.9 << false;
    QTest::newRow("FT8 tick from the start of 26") << "FT8" << 26.0 << 26.999 << false;
    // No tick falls inside second 41, yet 41 lies between 40.9 and 42.1, so passing a boundary is
    // enough.
    QTest::newRow("FT8 busy second skipped 41") << "FT8" << 40.9 << 42.1 << true;
    QTest::newRow("FT8 56") << "FT8" << 55.5 << 56.5 << true;
    QTest::newRow("FT8 old second 13 no more") << "FT8" << 12.5 << 13.5 << false;
    QTest::newRow("FT8 old second 58 no more") << "FT8" << 57.5 << 58.5 << false;
    QTest::newRow("FT8 long gap between boundaries") << "FT8" << 12.0 << 25.9 << false;
    // 12.0 to 75.0 passes 26, 41, 56 and 71; the single tick still answers with one clear.
    QTest::newRow("FT8 gap over a minute") << "FT8" << 12.0 << 75.0 << true;
    QTest::newRow("FT8 across the minute") << "FT8" << 59.5 << 71.2 << true;
    QTest::newRow("FT8 first tick in 11") << "FT8" << -1.0 << 11.0 << true;
    QTest::newRow("FT8 first tick elsewhere") << "FT8" << -1.0 << 12.0 << false;
    // After a step back the earlier tick counts for nothing: 41.3 clears because it is within the
    // second after 41, as a first tick would, and 45.0 below does not.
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
    QTest::newRow("FT4 tick in 5") << "FT4" << 4.5 << 5.5 << true;
    QTest::newRow("FT4 half-second instant 12.5") << "FT4" << 12.2 << 13.2 << true;
    QTest::newRow("FT4 second tick after 12.5") << "FT4" << 12.6 << 13.5 << false;
    QTest::newRow("FT4 not at FT8 seconds") << "FT4" << 10.5 << 11.5 << false;
    // A first tick has no interval to test, so it clears only within one second of the last
    // instant: 58.4 is 0.9 s after 57.5, 58.6 is 1.1 s after.
    QTest::newRow("FT4 first tick 0.9 s after 57.5") << "FT4" << -1.0 << 58.4 << true;
    QTest::newRow("FT4 first tick 1.1 s after 57.5") << "FT4" << -1.0 << 58.6 << false;
    QTest::newRow("JT4 48") << "JT4" << 47.5 << 48.5 << true;
    QTest::newRow("MSK144 at the minute") << "MSK144" << 59.5 << 60.5 << true;
    QTest::newRow("MSK144 not at 15") << "MSK144" << 14.5 << 15.5 << false;
    QTest::newRow("other mode never") << "WSPR" << 10.0 << 80.0 << false;
    QTest::newRow("mode name is exact") << "ft8" << 10.5 << 11.5 << false;
}

void TestBoardClearing::boundaries()
{
    QFETCH(QString, mode);
    QFETCH(double, previous);
    QFETCH(double, now);
    ManualClock clock;
    BoardClearing clearing(&clock);
    // The first tick only sets the state, so its answer is dropped. With a negative value it is
    // left out, and the tick at `now` is the object's first.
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
    QTest::addColumn<int>("period"); // the status message's T/R period, s (0: none)
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<QList<int>>("clearedAt");
    // A late timer (1.7 s between ticks skips seconds 11, 26 and 48) still clears once per
    // period, one second late, and a fast one never clears twice.
    QTest::newRow("FT8 every second") << "FT8" << 0 << 1 << 1000 << QList<int>{11, 26, 41, 56};
    QTest::newRow("FT8 every 0.4 s") << "FT8" << 0 << 1 << 400 << QList<int>{11, 26, 41, 56};
    QTest::newRow("FT8 every 1.7 s") << "FT8" << 0 << 1 << 1700 << QList<int>{12, 27, 41, 56};
    QTest::newRow("JT65 every second") << "JT65" << 0 << 1 << 1000 << QList<int>{48};
    QTest::newRow("JT9 every 1.7 s") << "JT9" << 0 << 1 << 1700 << QList<int>{49};
    // FT4's instants fall on whole and half seconds (5, 12.5, 20 ...).
    QTest::newRow("FT4 every second") << "FT4" << 0 << 1 << 1000 << QList<int>{5, 13, 20, 28, 35, 43, 50, 58};
    QTest::newRow("FT4 every 0.4 s") << "FT4" << 0 << 1 << 400 << QList<int>{5, 12, 20, 27, 35, 42, 50, 57};
    QTest::newRow("Q65 15 s") << "Q65" << 15 << 1 << 1000 << QList<int>{9, 24, 39, 54};
    QTest::newRow("Q65 30 s") << "Q65" << 30 << 1 << 1000 << QList<int>{18, 48};
    QTest::newRow("Q65 without period: 60 s") << "Q65" << 0 << 1 << 1000 << QList<int>{36};
    // 86400 is not a multiple of 7, so the row expects the same second 36 as a mode without a
    // period.
    QTest::newRow("Q65 period not dividing a day: 60 s") << "Q65" << 7 << 1 << 1000 << QList<int>{36};
    QTest::newRow("FST4 120 s, over two minutes") << "FST4" << 120 << 2 << 1000 << QList<int>{12};
    QTest::newRow("FST4 15 s") << "FST4" << 15 << 1 << 1700 << QList<int>{10, 24, 39, 54};
    // The period of 15 s has no effect here. The first 0 comes from the very first tick, at 0.2 s.
    QTest::newRow("MSK144 once a minute") << "MSK144" << 15 << 3 << 1000 << QList<int>{0, 0, 0};
}

void TestBoardClearing::oneMinuteOfTicks()
{
    QFETCH(QString, mode);
    QFETCH(int, period);
    QFETCH(int, minutes);
    QFETCH(int, stepMs);
    ManualClock clock;
    // One object serves the whole run, since each answer depends on the tick before it.
    BoardClearing clearing(&clock);
    clearing.setPeriodSeconds(period);
    QList<int> cleared;
    // The 0.2 s offset decides the seconds expected: one-second ticks meet FT4's 12.5 at 13.2,
    // listed as 13, while 0.4 s ticks meet it at 12.6, listed as 12.
    const QDateTime start = at(0.2);
    // The end is excluded: one-second ticks stop at 59.2 of the last minute, so the next minute's
    // boundary adds no entry.
    for (qint64 ms = 0; ms < 60000 * minutes; ms += stepMs) {
        clock.now = start.addMSecs(ms);
        if (clearing.tick(mode))
            cleared << clock.now.time().second();
    }
    QTEST(cleared, "clearedAt");
}

void TestBoardClearing::programClockIsReadWhenNoneIsGiven()
{
    ManualClock clock(at(48.2));
    Clock::install(&clock);
    BoardClearing clearing;
    const bool cleared = clearing.tick("JT65");
    // Must come before QVERIFY, which returns from the function on failure and would leave the
    // program's clock pointing at a destroyed local.
    Clock::install(nullptr);
    QVERIFY(cleared);
}

QTEST_GUILESS_MAIN(TestBoardClearing)
#include "TestBoardClearing.moc"
