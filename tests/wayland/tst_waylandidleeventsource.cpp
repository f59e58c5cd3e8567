#include "tests/support/ManualClock.h"
#include "tests/wayland/FootWindow.h"
#include "tests/wayland/IdleInputOnDisplay.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;
using namespace std::chrono_literals;

namespace {

double idleSeconds(const EventSourceProtocol& source) {
    return source.secondsSinceLastEventType(EventSourceState::hidSystemState, anyInputEventType);
}

// Long enough that the compositor never reports the seat idle while a test runs.
constexpr auto longWindow = 600s;
// Short, so the compositor reports the seat idle soon; how soon changes no outcome, only how long a test waits.
constexpr auto shortWindow = 1s;

} // namespace

// The idle time on a private headless sway, whose only input is the test's virtual keyboard; each test drives the
// source's clock by hand, while the compositor's reports come in real time.
class TestWaylandIdleEventSource : public QObject {
    Q_OBJECT

private slots:
    void offeredBySway() {
        const auto connection = WaylandConnection::open();
        QVERIFY(connection);
        QVERIFY(WaylandIdleNotifier::isOfferedBy(*connection));
    }

    // Time passing is no report: until the compositor says the seat is idle, the user counts as present.
    void presentUntilTheCompositorReportsIdle() {
        ManualClock clock;
        IdleInputOnDisplay input(clock.clock(), longWindow);
        EventSourceProtocol& source = input.source();
        clock.advance(100);

        QCOMPARE(idleSeconds(source), 0.0);
    }

    void countsFromTheLastInputBeforeTheReport() {
        ManualClock clock;
        IdleInputOnDisplay input(clock.clock(), shortWindow);
        EventSourceProtocol& source = input.source();

        // Reported idle one window after the last input (here, the source's start): the count starts back there.
        QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(source), 1.0, 10000);
        clock.advance(100);
        QCOMPARE(idleSeconds(source), 101.0);
    }

    void inputRestartsTheCount() {
        ManualClock clock;
        IdleInputOnDisplay input(clock.clock(), shortWindow);
        EventSourceProtocol& source = input.source();
        QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(source), 1.0, 10000);
        clock.advance(100);

        QVERIFY(typeKey());
        QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(source), 0.0, 10000);
        clock.advance(42);
        QCOMPARE(idleSeconds(source), 0.0);

        // Without further input the compositor reports idle again, a window after the key.
        QTRY_COMPARE_WITH_TIMEOUT(idleSeconds(source), 1.0, 10000);
    }

    void answersZeroWithoutWayland() {
        ManualClock clock;
        const auto input = IdleInputOnDisplay::withoutCompositor(clock.clock(), shortWindow);
        clock.advance(100);

        QCOMPARE(idleSeconds(input->source()), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestWaylandIdleEventSource)
#include "tst_waylandidleeventsource.moc"
