#include "platform/wayland/WaylandIdleEventTracker.h"
#include "tests/support/ManualClock.h"
#include "tests/wayland/FakeIdleCompositor.h"
#include "tests/wayland/IdleInputOnDisplay.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace tarnwell;
using namespace tarnwell::testing;
using namespace std::chrono_literals;

namespace {

double idleSeconds(const EventSourceProtocol& source) {
    return source.secondsSinceLastEventType(EventSourceState::hidSystemState, anyInputEventType);
}

} // namespace

// The idle adapters over ext-idle-notify-v1, against a stand-in compositor (FakeIdleCompositor) that offers it beside
// KDE's older protocol, as current KWin does: the newer one is spoken.
class TestExtIdleNotify : public QObject {
    Q_OBJECT

private slots:
    void init() {
        runtimeDirectory_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_RUNTIME_DIR", runtimeDirectory_->path().toUtf8());
        compositor_ = std::make_unique<FakeIdleCompositor>();
        qputenv("WAYLAND_DISPLAY", compositor_->socketName().toUtf8());
    }
    void cleanup() {
        QCOMPARE(compositor_->kdeIdleBinds(), 0);
        compositor_.reset();
    }

    void sourceCountsFromTheLastInputBeforeTheReport() {
        ManualClock clock;
        IdleInputOnDisplay input(clock.clock(), 3s);
        EventSourceProtocol& source = input.source();
        QTRY_COMPARE(compositor_->notificationTimeouts(), std::vector<uint32_t>{3000});

        compositor_->reportIdle();
        QTRY_COMPARE(idleSeconds(source), 3.0);
        clock.advance(100);
        QCOMPARE(idleSeconds(source), 103.0);
        compositor_->reportInput();
        QTRY_COMPARE(idleSeconds(source), 0.0);
    }

    void monitorHearsInputWhileItIsInstalled() {
        const auto connection = WaylandConnection::open();
        QVERIFY(connection);
        const auto notifier = WaylandIdleNotifier::create(*connection);
        WaylandIdleEventTracker tracker(notifier.get());
        QList<EventMaskFlag> events;
        const auto token = tracker.addGlobalMonitorForEvents(EventMaskFlag::keyDown | EventMaskFlag::scrollWheel,
                                                             [&](EventMaskFlag event) { events.append(event); });
        QVERIFY(token);
        QTRY_COMPARE(compositor_->notificationTimeouts(), std::vector<uint32_t>{0});

        compositor_->reportIdle();
        compositor_->reportInput();
        QTRY_COMPARE(events, QList<EventMaskFlag>{EventMaskFlag::keyDown});

        // No monitor, no notification: input then wakes nothing here.
        tracker.removeMonitor(*token);
        QTRY_COMPARE(compositor_->notificationTimeouts(), std::vector<uint32_t>{});
    }

    // The idle time and the input monitors share the desktop's connection, and the idle controller asks the idle
    // time in the middle of its work: the question reads the idle time's reports only, and a monitor hears the same
    // input on a later turn of the main thread, as it would over a connection of its own.
    void questionOfTheIdleTimeCallsNoMonitor() {
        ManualClock clock;
        IdleInputOnDisplay input(clock.clock(), 3s);
        int heard = 0;
        QVERIFY(input.tracker().addGlobalMonitorForEvents(EventMaskFlag::keyDown, [&](EventMaskFlag) { ++heard; }));
        QTRY_COMPARE(compositor_->notificationTimeouts(), (std::vector<uint32_t>{3000, 0}));
        compositor_->reportIdle();
        QTRY_COMPARE(idleSeconds(input.source()), 3.0);

        compositor_->reportInput();
        // Asked without turning the event loop until the compositor's report has come: only the question reads it.
        const QDeadlineTimer deadline(10000);
        while (idleSeconds(input.source()) != 0.0 && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        QCOMPARE(idleSeconds(input.source()), 0.0);
        QCOMPARE(heard, 0);
        QTRY_COMPARE(heard, 1);
    }

private:
    std::unique_ptr<QTemporaryDir> runtimeDirectory_;
    std::unique_ptr<FakeIdleCompositor> compositor_;
};

QTEST_GUILESS_MAIN(TestExtIdleNotify)
#include "tst_extidlenotify.moc"
