/*
 * Tests PulseClock, which moves its value between 0 and 1 in equal steps and times each step by
 * where its easing curve reaches that step's value over the duration. The static stepTimes is
 * checked directly against the curve. A running clock is checked through the sequence of its
 * valueChanged values, and isSteppingChanged is expected once when stepping starts and once when
 * it settles at rest after a stop.
 */
#include "ui/theme/PulseClock.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace tarnwell;

namespace {

// A clock that steps every 10 ms: four steps each way over 40 ms, evenly.
void makeQuick(PulseClock& clock) {
    // 40 ms over 4 linear steps puts the steps at 10, 20, 30 and 40 ms, so each leg takes 40 ms.
    clock.setDuration(40);
    clock.setSteps(4);
    clock.setEasing(QEasingCurve(QEasingCurve::Linear));
}

QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (0.58, 1): flat at both ends and steep in the middle.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

class TestPulseClock : public QObject {
    Q_OBJECT

private slots:
    void stepTimesMeetTheCurve_data();
    void stepTimesMeetTheCurve();
    void runningBreathesOutAndBackForEver();
    void stoppedClockSettlesTheWayItCame_data();
    void stoppedClockSettlesTheWayItCame();
};

void TestPulseClock::stepTimesMeetTheCurve_data() {
    QTest::addColumn<QEasingCurve>("easing");
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QList<int>>("evenTimes");

    // 1200 ms over 4 linear steps is 300 ms apart: 0, 300, 600, 900, 1200.
    QTest::newRow("linear: evenly spread")
        << QEasingCurve(QEasingCurve::Linear) << 1200 << 4 << QList<int>{0, 300, 600, 900, 1200};
    // An empty list skips the exact comparison; the bracketing and interval checks below still
    // apply.
    QTest::newRow("ease-in-out: closest in the middle") << easeInOut() << 1200 << 8 << QList<int>{};
    // One step has no interior times, only the start and the end of the leg.
    QTest::newRow("ease-in-out: one step") << easeInOut() << 1200 << 1 << QList<int>{0, 1200};
}

// Each step's time is when the curve reaches that step's value, to the millisecond; the first step starts the leg and
// the last ends it.
void TestPulseClock::stepTimesMeetTheCurve() {
    QFETCH(QEasingCurve, easing);
    QFETCH(int, duration);
    QFETCH(int, steps);
    QFETCH(QList<int>, evenTimes);

    const QList<int> times = PulseClock::stepTimes(easing, duration, steps);
    QCOMPARE(times.size(), steps + 1);
    QCOMPARE(times.front(), 0);
    QCOMPARE(times.back(), duration);
    if (!evenTimes.isEmpty())
        QCOMPARE(times, evenTimes);
    // Each interior time must sit within a millisecond of the curve crossing. For linear step 1,
    // value 0.25: 299/1200 gives about 0.2492, below 0.25, and 301/1200 gives about 0.2508, above
    // it.
    for (int step = 1; step < steps; ++step) {
        const double value = double(step) / steps;
        const qsizetype index = step;
        QVERIFY2(easing.valueForProgress(double(times[index] - 1) / duration) < value,
                 qPrintable(QString::number(step)));
        QVERIFY2(easing.valueForProgress(double(times[index] + 1) / duration) > value,
                 qPrintable(QString::number(step)));
    }
    if (easing.type() == QEasingCurve::BezierSpline && steps > 2) {
        // Equal steps of value: the steep middle of the curve gets the shortest interval, the flat ends the longest.
        QList<int> intervals;
        for (qsizetype index = 1; index < times.size(); ++index)
            intervals.append(times[index] - times[index - 1]);
        // With 8 steps there are 8 intervals, and the middle one, index 4, must be the shortest.
        QCOMPARE(*std::ranges::min_element(intervals), intervals[intervals.size() / 2]);
        QCOMPARE(*std::ranges::max_element(intervals), intervals.front());
    }
}

void TestPulseClock::runningBreathesOutAndBackForEver() {
    PulseClock clock;
    makeQuick(clock);
    QList<double> values;
    connect(&clock, &PulseClock::valueChanged, this, [&] { values.append(clock.value()); });
    QSignalSpy stepping(&clock, &PulseClock::isSteppingChanged);

    clock.setRunning(true);
    QVERIFY(clock.isStepping());
    QCOMPARE(stepping.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(values.size() >= 10, 10'000);
    // Out to 1 in four steps, back to 0 in four, then out again. Stepping is reported once at
    // start and does not toggle at the turns.
    QCOMPARE(values.mid(0, 10), (QList<double>{0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, 0, 0.25, 0.5}));
    QCOMPARE(stepping.count(), 1);
}

void TestPulseClock::stoppedClockSettlesTheWayItCame_data() {
    QTest::addColumn<int>("stopAfterSteps");
    QTest::addColumn<QList<double>>("settling");

    QTest::newRow("never started") << 0 << QList<double>{};
    // Stopped after 0.25 and 0.5, the clock steps back 0.25 and then 0.
    QTest::newRow("on the way out") << 2 << QList<double>{0.25, 0};
    QTest::newRow("at the top") << 4 << QList<double>{0.75, 0.5, 0.25, 0};
    // After seven values the last is 0.25, already on the way down, so only 0 remains.
    QTest::newRow("on the way back") << 7 << QList<double>{0};
    // After eight values the clock is at 0, and no step follows.
    QTest::newRow("back at rest") << 8 << QList<double>{};
}

// A clock stopped with its value above 0 steps back down and then rests: no step is due once it is at 0. Started
// again, it breathes out from rest.
void TestPulseClock::stoppedClockSettlesTheWayItCame() {
    QFETCH(int, stopAfterSteps);
    QFETCH(QList<double>, settling);

    PulseClock clock;
    makeQuick(clock);
    QList<double> values;
    connect(&clock, &PulseClock::valueChanged, this, [&] {
        values.append(clock.value());
        // The stop is made from inside the slot, right after the chosen number of values arrived.
        if (values.size() == stopAfterSteps)
            clock.setRunning(false);
    });
    QSignalSpy stepping(&clock, &PulseClock::isSteppingChanged);
    if (stopAfterSteps > 0) {
        clock.setRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(!clock.isStepping(), 10'000);
    }
    QVERIFY(!clock.isRunning());
    QCOMPARE(clock.value(), 0.0);
    QCOMPARE(values.mid(stopAfterSteps), settling);
    // A clock that ran reports stepping twice, on starting and on settling; one never started
    // reports nothing.
    QCOMPARE(stepping.count(), stopAfterSteps > 0 ? 2 : 0);

    values.clear();
    clock.setRunning(true);
    QTRY_VERIFY_WITH_TIMEOUT(!values.isEmpty(), 10'000);
    // A restart begins from rest, so its first value is the first step out, 0.25.
    QCOMPARE(values.front(), 0.25);
}

QTEST_GUILESS_MAIN(TestPulseClock)
#include "tst_pulseclock.moc"
