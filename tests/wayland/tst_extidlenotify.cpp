#include "platform/wayland/WaylandIdleEventSource.h"
#include "platform/wayland/WaylandIdleEventTracker.h"
#include "tests/support/ManualClock.h"
#include "tests/wayland/FakeIdleCompositor.h"

#include <QTemporaryDir>
#include <QTest>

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
        WaylandIdleEventSource source(clock.clock(), 3s);
        QTRY_COMPARE(compositor_->notificationTimeouts(), std::vector<uint32_t>{3000});

        compositor_->reportIdle();
        QTRY_COMPARE(idleSeconds(source), 3.0);
        clock.advance(100);
        QCOMPARE(idleSeconds(source), 103.0);
        compositor_->reportInput();
        QTRY_COMPARE(idleSeconds(source), 0.0);
    }

    void monitorHearsInputWhileItIsInstalled() {
        WaylandIdleEventTracker tracker;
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

private:
    std::unique_ptr<QTemporaryDir> runtimeDirectory_;
    std::unique_ptr<FakeIdleCompositor> compositor_;
};

QTEST_GUILESS_MAIN(TestExtIdleNotify)
#include "tst_extidlenotify.moc"
