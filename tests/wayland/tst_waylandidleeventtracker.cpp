/*
 * Checks the event tracker that IdleInputOnDisplay sets up on a headless sway, whose only input is
 * the virtual keyboard that typeKey drives. Each test installs RecordingMonitor or
 * SelfRemovingMonitor instances with an event mask, types a key, and waits for the compositor's
 * report to reach them. Because the compositor only says that input came, what a monitor receives
 * depends on its mask alone; the tests check which flag is delivered, that a mask without an input
 * kind hears nothing, and that removing a monitor stops delivery to it.
 */
#include "tests/support/RecordingMonitor.h"
#include "tests/wayland/FootWindow.h"
#include "tests/wayland/IdleInputOnDisplay.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

// The input monitors on a private headless sway, whose only input is the test's virtual keyboard.
class TestWaylandIdleEventTracker : public QObject {
    Q_OBJECT

private slots:
    // The compositor tells only that input came: a monitor hears of it as the first input kind of its mask.
    void reportsInputAsTheFirstInputKindOfTheMask_data() {
        // Each row pairs the mask a monitor is installed with and the one flag that monitor must
        // receive after a key is typed.
        QTest::addColumn<EventMask>("mask");
        QTest::addColumn<EventMaskFlag>("expected");
        // The idle controller's mask must yield mouseMoved even though the only input was a key.
        QTest::newRow("the idle controller's mask") << idleMonitorMask << EventMaskFlag::mouseMoved;
        // keyDown comes before scrollWheel, so keyDown is what is reported.
        QTest::newRow("keys and wheel") << (EventMaskFlag::keyDown | EventMaskFlag::scrollWheel)
                                        << EventMaskFlag::keyDown;
        // A mask with only the wheel still hears the key, as the wheel.
        QTest::newRow("wheel") << EventMask(EventMaskFlag::scrollWheel) << EventMaskFlag::scrollWheel;
        // changeMode is not taken as input, so beginGesture is the flag reported.
        QTest::newRow("gestures and mode changes")
            << (EventMaskFlag::beginGesture | EventMaskFlag::changeMode) << EventMaskFlag::beginGesture;
    }

    void reportsInputAsTheFirstInputKindOfTheMask() {
        QFETCH(EventMask, mask);
        QFETCH(EventMaskFlag, expected);
        IdleInputOnDisplay input;
        EventTrackerProtocol& tracker = input.tracker();
        RecordingMonitor monitor;
        // A token means the tracker accepted the monitor; it is needed to remove the monitor
        // later.
        monitor.install(tracker, mask);
        QVERIFY(monitor.token);

        QVERIFY(typeKey());

        // The compositor's report arrives asynchronously, so the test waits up to 5 s for it.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.events.isEmpty(), 5000);
        // Compared as a set because one key may produce several reports; each of them must carry
        // the expected flag.
        QCOMPARE(QSet<EventMaskFlag>(monitor.events.begin(), monitor.events.end()), QSet{expected});
    }

    void modeChangesAloneAreNeverReported() {
        IdleInputOnDisplay input;
        EventTrackerProtocol& tracker = input.tracker();
        RecordingMonitor modes, bystander;
        // A mask with only changeMode has no input kind to report input as.
        modes.install(tracker, EventMaskFlag::changeMode);
        // The bystander proves that the key's report arrived, so the empty list of modes is
        // checked only after it had its chance.
        bystander.install(tracker, idleMonitorMask);
        // Distinct tokens keep the two monitors apart for removal.
        QVERIFY(modes.token && bystander.token && *modes.token != *bystander.token);

        QVERIFY(typeKey());

        QTRY_VERIFY_WITH_TIMEOUT(!bystander.events.isEmpty(), 5000);
        QCOMPARE(modes.events, QList<EventMaskFlag>{});
    }

    void removedMonitorIsNotCalled() {
        IdleInputOnDisplay input;
        EventTrackerProtocol& tracker = input.tracker();
        // Removes itself on its first call, so calls must stay at 1.
        SelfRemovingMonitor selfRemoving;
        selfRemoving.install(tracker, EventMaskFlag::keyDown);
        RecordingMonitor bystander;
        bystander.install(tracker, EventMaskFlag::keyDown);

        QVERIFY(typeKey());
        QTRY_COMPARE_WITH_TIMEOUT(selfRemoving.calls, 1, 5000);
        // Counts what the bystander had before the second key, so its growth shows the second
        // report was delivered.
        const qsizetype seen = bystander.events.size();
        QVERIFY(typeKey());
        QTRY_VERIFY_WITH_TIMEOUT(bystander.events.size() > seen, 5000);
        // The second report reached the bystander but not the removed monitor.
        QCOMPARE(selfRemoving.calls, 1);

        // With every monitor gone nothing is delivered (the notification is withdrawn); a new monitor hears input
        // again.
        tracker.removeMonitor(*bystander.token);
        // Anything the bystander gets after this count came after its removal.
        const qsizetype atRemoval = bystander.events.size();
        RecordingMonitor later;
        later.install(tracker, EventMaskFlag::keyDown);
        QVERIFY(typeKey());
        // A monitor added after all others were removed hears input again.
        QTRY_VERIFY_WITH_TIMEOUT(!later.events.isEmpty(), 5000);
        // The removed bystander received nothing more.
        QCOMPARE(bystander.events.size(), atRemoval);
    }

    void refusesMonitorsWithoutWayland() {
        const auto input = IdleInputOnDisplay::withoutCompositor();

        // Without a compositor the tracker refuses the monitor and gives no token.
        QCOMPARE(input->tracker().addGlobalMonitorForEvents(idleMonitorMask, [](EventMaskFlag) {}), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestWaylandIdleEventTracker)
#include "tst_waylandidleeventtracker.moc"
