/*
 * Checks XInputEventTracker's global monitors on the test's X server, with input sent by xdotool.
 * A monitor hears only the input of its mask, and a modifier key pressed alone is no key down. A
 * removed monitor is never called again, and the input is selected again once a new monitor
 * arrives after the last one went. A monitor that removes itself at the first event costs only a
 * few wake-ups under heavy pointer motion, and without a display no monitor is accepted.
 */
#include "platform/x11/XInputEventTracker.h"
#include "tests/platform/PacedInput.h"
#include "tests/platform/X11TestWindow.h"
#include "tests/support/RecordingMonitor.h"

#include <QRegularExpression>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Splits on single spaces with no quoting, so no argument can hold a space.
QStringList xdotool(const char* command) {
    return QString::fromLatin1(command).split(u' ');
}

} // namespace

class TestXInputEventTracker : public QObject {
    Q_OBJECT

private slots:
    // X buttons 4 and 7 are wheel steps, up and to the right, and must both count as scrollWheel.
    void reportsInputOfTheMask_data() {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<EventMaskFlag>("expected");
        QTest::newRow("pointer moves") << xdotool("mousemove_relative 5 5") << EventMaskFlag::mouseMoved;
        QTest::newRow("key goes down") << xdotool("key a") << EventMaskFlag::keyDown;
        QTest::newRow("wheel up") << xdotool("click 4") << EventMaskFlag::scrollWheel;
        QTest::newRow("wheel right") << xdotool("click 7") << EventMaskFlag::scrollWheel;
    }

    void reportsInputOfTheMask() {
        QFETCH(QStringList, input);
        QFETCH(EventMaskFlag, expected);
        XInputEventTracker tracker;
        RecordingMonitor monitor;
        // idleMonitorMask has to cover every flag of the rows, or the wait below times out.
        monitor.install(tracker, idleMonitorMask);
        QVERIFY(monitor.token);

        QVERIFY(runXdotool(input));

        // Waits only until the expected flag arrives; other flags of the mask may come as well.
        QTRY_VERIFY_WITH_TIMEOUT(monitor.events.contains(expected), 2000);
    }

    void eachMonitorSeesOnlyItsMask() {
        XInputEventTracker tracker;
        RecordingMonitor wheel, keys;
        wheel.install(tracker, EventMaskFlag::scrollWheel);
        keys.install(tracker, EventMaskFlag::keyDown);
        // The two tokens must differ, or removing one monitor could affect the other.
        QVERIFY(wheel.token && keys.token && *wheel.token != *keys.token);

        // A click is no wheel step, and the pointer's motion is in neither mask.
        QVERIFY(runXdotool(xdotool("click 1")));
        QVERIFY(runXdotool(xdotool("mousemove_relative 3 3")));
        QVERIFY(runXdotool(xdotool("key b")));
        QVERIFY(runXdotool(xdotool("click 5")));

        // Waits until both monitors have heard something. The wheel step comes last, so by then
        // the earlier input has been delivered too.
        QTRY_VERIFY_WITH_TIMEOUT(!wheel.events.isEmpty() && !keys.events.isEmpty(), 2000);
        // Exactly one wheel event: the click on button 1 before it did not count as one.
        QCOMPARE(wheel.events, QList<EventMaskFlag>{EventMaskFlag::scrollWheel});
        QVERIFY(!keys.events.contains(EventMaskFlag::scrollWheel) && !keys.events.contains(EventMaskFlag::mouseMoved));
    }

    void modifierKeyAloneIsNoKeyDown_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("shift") << QStringLiteral("Shift_L");
        QTest::newRow("control") << QStringLiteral("Control_R");
        QTest::newRow("alt") << QStringLiteral("Alt_L");
        QTest::newRow("super") << QStringLiteral("Super_L");
        QTest::newRow("caps lock") << QStringLiteral("Caps_Lock");
    }

    // Uses a monitor for pointer motion to know when the server has delivered all the input, so
    // the empty key list is checked only after that.
    void modifierKeyAloneIsNoKeyDown() {
        QFETCH(QString, key);
        XInputEventTracker tracker;
        RecordingMonitor keys, pointer;
        keys.install(tracker, EventMaskFlag::keyDown);
        pointer.install(tracker, EventMaskFlag::mouseMoved);

        // The server sends raw events in order: once the motion is in, a key down of the modifier would be too.
        QVERIFY(runXdotool({QStringLiteral("key"), key, QStringLiteral("mousemove_relative"), QStringLiteral("2"),
                            QStringLiteral("2")}));
        QTRY_VERIFY_WITH_TIMEOUT(!pointer.events.isEmpty(), 2000);
        QCOMPARE(keys.events, QList<EventMaskFlag>{});

        // The same key with a letter is typing.
        QVERIFY(runXdotool({QStringLiteral("key"), key + QStringLiteral("+b")}));
        // Exactly one key down for modifier plus letter, so the modifier's own press is not
        // counted there either.
        QTRY_COMPARE_WITH_TIMEOUT(keys.events, QList<EventMaskFlag>{EventMaskFlag::keyDown}, 2000);
    }

    void removedMonitorIsNotCalled() {
        XInputEventTracker tracker;
        // This monitor removes itself on its first call; a second monitor on the same mask watches
        // alongside it.
        SelfRemovingMonitor selfRemoving;
        selfRemoving.install(tracker, EventMaskFlag::mouseMoved);
        RecordingMonitor bystander;
        bystander.install(tracker, EventMaskFlag::mouseMoved);

        QVERIFY(runXdotool(xdotool("mousemove_relative 4 4")));
        QTRY_COMPARE_WITH_TIMEOUT(selfRemoving.calls, 1, 2000);
        // The bystander's count before the second move, so its next event shows that the second
        // move was delivered.
        const qsizetype seen = bystander.events.size();
        QVERIFY(runXdotool(xdotool("mousemove_relative 4 4")));
        QTRY_VERIFY_WITH_TIMEOUT(bystander.events.size() > seen, 2000);
        // The second move reached the bystander but not the removed monitor.
        QCOMPARE(selfRemoving.calls, 1);

        // With every monitor gone the events are deselected; a new monitor selects them again.
        tracker.removeMonitor(*bystander.token);
        const qsizetype atRemoval = bystander.events.size();
        RecordingMonitor later;
        later.install(tracker, EventMaskFlag::mouseMoved);
        QVERIFY(runXdotool(xdotool("mousemove_relative 4 4")));
        QTRY_VERIFY_WITH_TIMEOUT(!later.events.isEmpty(), 2000);
        // The removed bystander heard nothing of the move that reached the new monitor.
        QCOMPARE(bystander.events.size(), atRemoval);
    }

    // The idle controller's monitor goes at the first event: the pointer's motion that goes on after it costs the
    // program the few wake-ups for what the server sent before it stopped sending, however much follows.
    void monitorGoneAtTheFirstEventCostsAFewWakeUps() {
        XInputEventTracker tracker;
        int calls = 0;
        std::optional<MonitorToken> token;
        // The callback reads token by reference, so it sees the value assigned here. This relies
        // on no event being delivered before addGlobalMonitorForEvents returns.
        token = tracker.addGlobalMonitorForEvents(idleMonitorMask, [&](EventMaskFlag) {
            ++calls;
            tracker.removeMonitor(*token);
        });
        QVERIFY(token);
        // Sends 2000 pointer steps with no pause between them.
        PacedInput motion(PacedInput::Kind::pointerMotion, 2000, std::chrono::microseconds(0));

        const std::optional<long> wakeUps = wakeUpsOfThisThreadWhile(motion);

        QVERIFY(wakeUps);
        // One call only: removing the monitor from inside its own callback stops every later event
        // from reaching it.
        QCOMPARE(calls, 1);
        QVERIFY2(fewWakeUpsFor(2000, *wakeUps), qPrintable(QStringLiteral("%1 wake-ups for 2000 events").arg(*wakeUps)));
    }

    // DISPLAY is unset only while the tracker is built. Restoring it before adding a monitor shows
    // that the tracker refuses, without trying again to connect.
    void refusesMonitorsWithoutDisplay() {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^No X11 display")));
        XInputEventTracker tracker;
        qputenv("DISPLAY", display);

        QCOMPARE(tracker.addGlobalMonitorForEvents(idleMonitorMask, [](EventMaskFlag) {}), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestXInputEventTracker)
#include "tst_xinputeventtracker.moc"
