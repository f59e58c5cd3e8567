/*
 * Wires a SessionBatchController to test doubles. Every member it is given is declared before
 * controller, so those members are built first. The controller gets a clock lambda from
 * ManualClock and its timings from TrackingSettings. Tests drive it through the helpers, which
 * change one input and, where they call processEvents, let queued handling finish before the test
 * checks the batch. The destructor stops tracking and drains the queue while the fakes still
 * exist.
 */
#pragma once

#include "tests/support/FakeEventSource.h"
#include "tests/support/FakeEventTracker.h"
#include "tests/support/FakeWebSessionControllerFactory.h"
#include "tests/support/FakeWorkspace.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ManualTimerProvider.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/SessionBatch.h"
#include "tracking/trackers/SessionBatchController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace tarnwell::testing {

// Timings in seconds, passed straight into the controller's dependencies.
struct TrackingSettings {
    double minAppSessionSeconds = 5;
    double idlePollingInterval = 10;
    double minIdleTime = 300;
    double minMusicSessionSeconds = 30;
};

// A session batch controller on fakes of every platform service, with its clock, timers, input and
// notifications in the test's hands. The controller is not started.
class TrackingHarness {
public:
    // controller appears in the initialiser list but is declared last, so it is constructed after
    // batch, the fakes and defaults it is handed.
    explicit TrackingHarness(const TrackingSettings& settings = {})
        : controller(std::make_shared<SessionBatchController>(SessionBatchController::Dependencies{
              .sessionBatch = batch,
              .workspace = workspace,
              .workspaceNotificationCenter = workspace.notificationCenter,
              .distributedNotificationCenter = distributedNotifications,
              .timerProvider = timers,
              .clock = clock.clock(),
              .eventSource = eventSource,
              .eventTracker = eventTracker,
              .webSessionControllerFactory = webSessionControllers.factory(),
              .minAppSessionSeconds = settings.minAppSessionSeconds,
              .idlePollingInterval = settings.idlePollingInterval,
              .minIdleTime = settings.minIdleTime,
              .minMusicSessionSeconds = settings.minMusicSessionSeconds,
          })) {}

    // Stopping drops the observers and timers that keep the controller alive, and the work they queued.
    ~TrackingHarness() {
        controller->stopTracking();
        // Runs the work already queued now, before the members it may touch are destroyed.
        QCoreApplication::processEvents();
    }

    ManualClock clock;
    FakeWorkspace workspace;
    NotificationCenter distributedNotifications;
    ManualTimerProvider timers;
    FakeEventSource eventSource;
    FakeEventTracker eventTracker;
    FakeWebSessionControllerFactory webSessionControllers;
    QTemporaryDir directory;
    // defaults and batch rely on directory being declared above them, because the settings file
    // lives in that temporary folder.
    UserDefaults defaults{directory.filePath(QStringLiteral("settings.ini"))};
    std::shared_ptr<SessionBatch> batch = std::make_shared<SessionBatch>(defaults, QStringLiteral("host"));
    std::shared_ptr<SessionBatchController> controller;

    // Moves only the manual clock. No timer fires, so time-based work waits for poll or another
    // event.
    void advanceMilliseconds(qint64 milliseconds) { clock.set(clock.now().addMSecs(milliseconds)); }
    // Converting to qint64 before multiplying keeps large counts from overflowing int: 3000000 s
    // becomes 3000000000 ms.
    void advance(int seconds) { advanceMilliseconds(qint64(seconds) * 1000); }

    // Makes the application frontmost and lets the activation be handled.
    void activate(const QString& name, const QString& bundleIdentifier) {
        workspace.activate({name, bundleIdentifier});
        QCoreApplication::processEvents();
    }
    // One idle poll, handled.
    void poll() {
        // fireAll fires every valid timer, not only the idle poll, so any other scheduled timer
        // also runs once here.
        timers.fireAll();
        QCoreApplication::processEvents();
    }
    // Unlike its neighbours, this helper runs no processEvents afterwards.
    void postWillSleep() { workspace.notificationCenter.post({WorkspaceNotification::willSleep, {}}); }
    // A music player's playback notification with the given "Player State", handled.
    void reportPlayerState(const MusicPlayer& player, const QString& state) {
        // The userInfo carries the state under "Player State", the key the controller reads for
        // this player's notification name.
        distributedNotifications.post({player.notificationName, {{QStringLiteral("Player State"), state}}});
        QCoreApplication::processEvents();
    }

    const SessionBatchProtocol::AppSessions& appSessions() const { return batch->appSessions(); }
    const SessionBatchProtocol::MusicSessions& musicSessions() const { return batch->musicSessions(); }
};

inline const MusicPlayer& appleMusic() {
    // Chosen by position in MusicPlayer::all(), so these helpers depend on that list's order.
    return MusicPlayer::all().at(0);
}
inline const MusicPlayer& spotify() {
    return MusicPlayer::all().at(1);
}

} // namespace tarnwell::testing
