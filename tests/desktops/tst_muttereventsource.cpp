/*
 * Tests MutterEventSource, which answers how many seconds ago the last input came, against a
 * FakeMutterIdleMonitor on the session bus and a ManualClock. The answer is the idle time Mutter
 * reports, plus what the clock has advanced since; an input from mutter brings it back to 0.
 * startSource returns once Mutter holds two watches, which the later steps depend on. cleanup
 * destroys the source, then the monitor, and waits until mutter has handled their last calls
 * before dropping it.
 */
#include "platform/gnome/MutterEventSource.h"
#include "tests/desktops/FakeMutterIdleMonitor.h"
#include "tests/desktops/RecordedWarnings.h"
#include "tests/support/ManualClock.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;
using namespace std::chrono_literals;

class MutterEventSourceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMutterIdleMonitor> mutter;
    std::unique_ptr<ManualClock> clock;
    // The desktop's client of Mutter's idle monitor, which the source watches through.
    std::unique_ptr<MutterIdleMonitor> monitor;
    std::unique_ptr<MutterEventSource> source;

    // Every check reads the figure for any input event type in the HID system state.
    double idleSeconds() const {
        return source->secondsSinceLastEventType(EventSourceState::hidSystemState, anyInputEventType);
    }

    // Starts the source; returns once Mutter has its idle watch and its user-active watch.
    bool startSource() {
        // The source holds the monitor and the clock built in init, so cleanup resets the source
        // first.
        source = std::make_unique<MutterEventSource>(*monitor, clock->clock());
        return QTest::qWaitFor([&] { return mutter->watches.size() == 2; }, 5000);
    }

    // Finds a watch's id by the interval it was added with; 0 means none yet, which the tests use
    // to wait until a watch appears.
    uint watchOfInterval(qulonglong interval) const {
        for (const auto& [id, watchInterval] : mutter->watches)
            if (watchInterval == interval)
                return id;
        return 0;
    }

private slots:
    void init() {
        mutter = std::make_unique<FakeMutterIdleMonitor>();
        clock = std::make_unique<ManualClock>();
        monitor = std::make_unique<MutterIdleMonitor>(QDBusConnection::sessionBus());
    }

    void cleanup() {
        source.reset();
        monitor.reset();
        // The stand-in leaves the bus only once the source's last calls are in.
        if (mutter)
            QVERIFY(FakeMutterIdleMonitor::handledCallsFrom(QDBusConnection::sessionBus()));
        mutter.reset();
    }

    // Traced: 100 s idle at start, then the clock advances 5, so 100 + 5 = 105.
    void countsFromTheIdleTimeMutterGivesAtStart() {
        mutter->idleFor(100s);
        QVERIFY(startSource());
        QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(), 100.0, 5000);
        clock->advance(5);
        QCOMPARE(idleSeconds(), 105.0);
        // Mutter fires an idle watch set while the user was already away at once; the input was still longer ago.
        mutter->fire(watchOfInterval(1000));
        // The round trip and processEvents let the fired signal be delivered before the figure is
        // read.
        roundTrip(QDBusConnection::sessionBus());
        QCoreApplication::processEvents();
        QCOMPARE(idleSeconds(), 105.0);
        // Input from mutter resets the count to 0.
        mutter->input();
        QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(), 0.0, 5000);
    }

    void followsInputStoppingAndStartingAgain() {
        QVERIFY(startSource());
        QCOMPARE(idleSeconds(), 0.0);
        // Two rounds show the idle and return watches still work after the user has come back
        // once.
        for (int absence = 0; absence < 2; ++absence) {
            clock->advance(1);
            mutter->idleFor(1s);
            // The input stopped a second ago, and counts from then.
            QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(), 1.0, 5000);
            // From here the clock alone counts: 1 + 119.5 = 120.5.
            clock->advance(119.5);
            QCOMPARE(idleSeconds(), 120.5);
            QTRY_VERIFY_WITH_TIMEOUT(watchOfInterval(0) != 0, 5000); // armed for the user's return
            mutter->input();
            QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(), 0.0, 5000);
        }
    }

    void ignoresWatchesFiredByAnotherClient() {
        QVERIFY(startSource());
        mutter->idleFor(1s);
        QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(), 1.0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(watchOfInterval(0) != 0, 5000);
        // Another bus peer emits WatchFired with the real id of the return watch; the figure stays
        // 1.0, so only signals from mutter's own connection count.
        BusPeer impostor(QStringLiteral("impostor"));
        impostor.emitSignal(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                            QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("WatchFired"),
                            {watchOfInterval(0)});
        roundTrip(QDBusConnection::sessionBus());
        QCoreApplication::processEvents();
        QCOMPARE(idleSeconds(), 1.0);
    }

    // mutter is dropped before the source starts, so no idle monitor answers.
    void answersZeroWithoutMutterAndSaysSoOnce() {
        mutter.reset();
        RecordedWarnings log;
        source = std::make_unique<MutterEventSource>(*monitor, clock->clock());
        // Exactly one warning is logged, and it must say that idle time is not measured.
        QTRY_COMPARE_WITH_TIMEOUT(log.warnings.size(), 1, 5000);
        QVERIFY(log.warnings.first().contains(QStringLiteral("idle time is not measured")));
        clock->advance(600);
        // Even after 600 s of clock time the figure is 0.
        QCOMPARE(idleSeconds(), 0.0);
    }
};

QTEST_GUILESS_MAIN(MutterEventSourceTest)
#include "tst_muttereventsource.moc"
