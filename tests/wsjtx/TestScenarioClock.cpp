// The simulator plays each scenario period in a real period of its own, on a clock of the test's.
#include "Scenario.h"

#include <QtTest>

class TestScenarioClock : public QObject {
    Q_OBJECT
private slots:
    void firstPeriod_data();
    void firstPeriod();
    void onePeriodPerSlot_data();
    void onePeriodPerSlot();
};

namespace {
Scenario scenarioIn(const QString &mode)
{
    Scenario s;
    s.mode = mode;
    return s;
}
constexpr qint64 kDay = 86400000LL * 20000; // a day in 2024, a whole number of every period
} // namespace

void TestScenarioClock::firstPeriod_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("intoPeriod");
    QTest::addColumn<qint64>("expectedStart"); // from the start of the period in progress
    QTest::newRow("FT8, decodes still to come") << "FT8" << qint64(3000) << qint64(0);
    QTest::newRow("FT8, at the decode moment") << "FT8" << qint64(12400) << qint64(0);
    QTest::newRow("FT8, decodes past") << "FT8" << qint64(12401) << qint64(15000);
    QTest::newRow("FT4, decodes past") << "FT4" << qint64(7000) << qint64(7500);
    QTest::newRow("JT65, decodes still to come") << "JT65" << qint64(40000) << qint64(0);
}

void TestScenarioClock::firstPeriod()
{
    QFETCH(QString, mode);
    QFETCH(qint64, intoPeriod);
    QFETCH(qint64, expectedStart);
    QCOMPARE(scenarioIn(mode).nextPeriodStart(kDay + intoPeriod, -1), kDay + expectedStart);
}

void TestScenarioClock::onePeriodPerSlot_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<int>>("timerError"); // ms the timer of each period fires late (< 0: early)
    QTest::newRow("FT8, timers a little early") << "FT8" << QList<int>{-1, -620, -5, -300, 0, -620};
    QTest::newRow("FT8, timers late") << "FT8" << QList<int>{0, 40, 2500, 1, 600};
    QTest::newRow("FT4, early and late") << "FT4" << QList<int>{-310, 300, -1, 1000, -310};
    QTest::newRow("JT9, early") << "JT9" << QList<int>{-2400, -1, -2400};
}

// Each period played is followed by the next real period, never the same one again (two
// scenario periods in one slot show every call twice) and never one skipped.
void TestScenarioClock::onePeriodPerSlot()
{
    QFETCH(QString, mode);
    QFETCH(QList<int>, timerError);
    const Scenario scenario = scenarioIn(mode);
    qint64 now = kDay + 1000;
    qint64 last = -1;
    for (int error : timerError) {
        const qint64 start = scenario.nextPeriodStart(now, last);
        if (last >= 0)
            QCOMPARE(start, last + scenario.periodMs());
        now = start + scenario.decodeSecond() + error; // the timer fires, the period is played
        last = start;
    }
}

QTEST_GUILESS_MAIN(TestScenarioClock)
#include "TestScenarioClock.moc"
