/*
 * Tests MutterEventTracker, which calls the monitors added with an event mask each time Mutter
 * reports user input through a single watch. A monitor's callback receives one flag, the one the
 * rows name as its mask's first, for every input. A watch is present again before each following
 * input and is removed once the last monitor goes, whether the test removes it or the handler
 * removes itself, and a WatchFired from another bus connection calls nothing. init and cleanup
 * build and destroy mutter, monitor and tracker in opposite order, and cleanup waits until mutter
 * has handled the tracker's last calls.
 */
#include "platform/gnome/MutterEventTracker.h"
#include "tests/desktops/FakeMutterIdleMonitor.h"
#include "tests/support/RecordingMonitor.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

// Lets masks and flags be QTest data columns.
Q_DECLARE_METATYPE(tarnwell::EventMask)
Q_DECLARE_METATYPE(tarnwell::EventMaskFlag)

class MutterEventTrackerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMutterIdleMonitor> mutter;
    // The desktop's client of Mutter's idle monitor, which the tracker watches through.
    std::unique_ptr<MutterIdleMonitor> monitor;
    std::unique_ptr<MutterEventTracker> tracker;

    // Used after removals and in cleanup so that watch counts are read only once the tracker's
    // calls have gone through.
    static bool mutterHandledTheTrackersCalls() {
        return FakeMutterIdleMonitor::handledCallsFrom(QDBusConnection::sessionBus());
    }

private slots:
    void init() {
        mutter = std::make_unique<FakeMutterIdleMonitor>();
        monitor = std::make_unique<MutterIdleMonitor>(QDBusConnection::sessionBus());
        tracker = std::make_unique<MutterEventTracker>(*monitor);
    }

    void cleanup() {
        tracker.reset();
        monitor.reset();
        // The stand-in leaves the bus only once the tracker's last calls are in.
        QVERIFY(mutterHandledTheTrackersCalls());
        mutter.reset();
    }

    void callsEachMonitorAtEveryInputAsTheFirstEventOfItsMask_data() {
        QTest::addColumn<EventMask>("mask");
        QTest::addColumn<EventMaskFlag>("expected");
        QTest::newRow("the idle controller's mask") << idleMonitorMask << EventMaskFlag::mouseMoved;
        // A mask holding both scrollWheel and keyDown is expected to report keyDown on each input.
        QTest::newRow("keys and the wheel") << EventMask(EventMaskFlag::scrollWheel | EventMaskFlag::keyDown)
                                            << EventMaskFlag::keyDown;
        QTest::newRow("mode changes") << EventMask(EventMaskFlag::changeMode) << EventMaskFlag::changeMode;
    }

    void callsEachMonitorAtEveryInputAsTheFirstEventOfItsMask() {
        QFETCH(EventMask, mask);
        QFETCH(EventMaskFlag, expected);
        QList<EventMaskFlag> heard;
        QVERIFY(tracker->addGlobalMonitorForEvents(mask, [&](EventMaskFlag event) { heard.append(event); }));
        // Before each of the two inputs the test waits for the watch to be present, then for heard
        // to grow by exactly one.
        for (qsizetype input = 1; input <= 2; ++input) {
            QTRY_COMPARE_WITH_TIMEOUT(mutter->watches.size(), size_t(1), 5000);
            mutter->input();
            QTRY_COMPARE_WITH_TIMEOUT(heard.size(), input, 5000);
        }
        QCOMPARE(heard, (QList{expected, expected}));
    }

    // Removal either after Mutter answered with the watch id or while that answer is still
    // pending.
    void removingTheLastMonitorRemovesTheWatch_data() {
        QTest::addColumn<bool>("afterMutterNamedIt");
        QTest::newRow("after Mutter named the watch") << true;
        QTest::newRow("before Mutter named the watch") << false;
    }

    void removingTheLastMonitorRemovesTheWatch() {
        QFETCH(bool, afterMutterNamedIt);
        // Two monitors on the same mask share one watch.
        const auto first = tracker->addGlobalMonitorForEvents(EventMaskFlag::keyDown, [](EventMaskFlag) {});
        const auto second = tracker->addGlobalMonitorForEvents(EventMaskFlag::keyDown, [](EventMaskFlag) {});
        if (afterMutterNamedIt)
            QTRY_COMPARE_WITH_TIMEOUT(mutter->watches.size(), size_t(1), 5000);
        tracker->removeMonitor(*first);
        QVERIFY(mutterHandledTheTrackersCalls());
        // Removing one of two monitors leaves the watch in place.
        QCOMPARE(mutter->watches.size(), size_t(1));
        tracker->removeMonitor(*second);
        // Removing the second removes the watch, even in the row where its id arrived only after
        // the removal began.
        QTRY_VERIFY_WITH_TIMEOUT(mutter->watches.empty(), 5000);
    }

    // The handler removes its own monitor on its first call, so after that input no watch may be
    // added again.
    void armsNoWatchAfterAHandlerRemovedTheLastMonitor() {
        SelfRemovingMonitor monitor;
        monitor.install(*tracker, EventMaskFlag::mouseMoved);
        QTRY_COMPARE_WITH_TIMEOUT(mutter->watches.size(), size_t(1), 5000);
        mutter->input();
        QTRY_COMPARE_WITH_TIMEOUT(monitor.calls, 1, 5000);
        QVERIFY(mutterHandledTheTrackersCalls());
        QVERIFY(mutter->watches.empty());
    }

    // Another bus peer fires the tracker's real watch id; the handler must not run.
    void ignoresAWatchFiredByAnotherClient() {
        int calls = 0;
        QVERIFY(tracker->addGlobalMonitorForEvents(EventMaskFlag::keyDown, [&](EventMaskFlag) { ++calls; }));
        QTRY_COMPARE_WITH_TIMEOUT(mutter->watches.size(), size_t(1), 5000);
        BusPeer impostor(QStringLiteral("impostor"));
        impostor.emitSignal(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                            QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("WatchFired"),
                            {mutter->watches.begin()->first});
        roundTrip(QDBusConnection::sessionBus());
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(MutterEventTrackerTest)
#include "tst_muttereventtracker.moc"
