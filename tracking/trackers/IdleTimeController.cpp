#include "tracking/trackers/IdleTimeController.h"

#include "tracking/services/MainThread.h"
#include "tracking/trackers/MusicPlayer.h"
#include "tracking/trackers/SessionBatchController.h"

namespace tarnwell {

IdleTimeController::IdleTimeController(double idlePollingInterval, double minIdleTime,
                                       TimerProviderProtocol& timerProvider, EventTrackerProtocol& eventTracker,
                                       IdleTimeTracker timeTracker, NotificationCenter& notificationCenter, Clock clock)
    : idlePollingInterval_(idlePollingInterval), minIdleTime_(minIdleTime), timerProvider_(timerProvider),
      eventTracker_(eventTracker), timeTracker_(timeTracker), notificationCenter_(notificationCenter),
      clock_(std::move(clock)) {}

void IdleTimeController::start(const std::shared_ptr<SessionBatchController>& sessionBatchController) {
    if (timer_)
        return;
    sleepObserver_ = notificationCenter_.addObserver(
        WorkspaceNotification::willSleep, [this, sessionBatchController](const Notification&) {
            // The sessions end when the notice came, not when its handling gets its turn.
            const QDateTime at = clock_();
            postToMainThread([this, sessionBatchController, at] { handleWillSleep(*sessionBatchController, at); });
        });
    timer_ = timerProvider_.scheduledTimer(idlePollingInterval_, true, [this, sessionBatchController] {
        postToMainThread([this, sessionBatchController] {
            // A poll queued before stop() is dropped.
            if (timer_)
                tick(*sessionBatchController);
        });
    });
}

void IdleTimeController::stop() {
    timer_.reset();
    if (sleepObserver_) {
        notificationCenter_.removeObserver(*sleepObserver_);
        sleepObserver_.reset();
    }
    clearIdleState();
    lastTick_.reset();
}

void IdleTimeController::endSessionsAfterTimerGap(SessionBatchController& sessionBatchController) {
    if (lastTick_ && isGapSince(*lastTick_))
        endSessionsForAbsence(sessionBatchController, *lastTick_);
}

void IdleTimeController::tick(SessionBatchController& sessionBatchController) {
    const QDateTime now = clock_();
    const std::optional<QDateTime> previous = std::exchange(lastTick_, now);
    const double idleSeconds = timeTracker_.secondsSinceLastInput();

    if (previous && isGapSince(*previous)) {
        endSessionsForAbsence(sessionBatchController, *previous);
        return;
    }
    if (isIdle_) {
        if (idleSeconds <= minIdleTime_)
            resumeFromIdle(sessionBatchController);
        return;
    }
    if (idleSeconds > minIdleTime_) {
        // The sessions end at this poll, not at the last input. The players keep their playing flags, so whatever
        // still plays gets a session again when the user is back.
        if (auto* appSessionController = sessionBatchController.appSessionController())
            appSessionController->endAppSession(now);
        MusicPlaybackTracker& musicPlaybackTracker = sessionBatchController.musicPlaybackTracker();
        musicPlaybackTracker.closeAllSessions(now);
        musicPlaybackTracker.setSuspended(true);
        enterIdle(sessionBatchController);
    }
}

void IdleTimeController::handleWillSleep(SessionBatchController& sessionBatchController, const QDateTime& at) {
    if (timer_)
        endSessionsForAbsence(sessionBatchController, at);
}

void IdleTimeController::endSessionsForAbsence(SessionBatchController& sessionBatchController, const QDateTime& at) {
    if (auto* appSessionController = sessionBatchController.appSessionController())
        appSessionController->endAppSession(at);
    sessionBatchController.musicPlaybackTracker().suspend(at, true);
    if (!isIdle_)
        enterIdle(sessionBatchController);
}

void IdleTimeController::enterIdle(SessionBatchController& sessionBatchController) {
    isIdle_ = true;
    lastTick_.reset();
    resumeFromIdleTracker_ = eventTracker_.addGlobalMonitorForEvents(
        returnEvents, [this, &sessionBatchController](EventMaskFlag) { resumeFromIdle(sessionBatchController); });
}

void IdleTimeController::resumeFromIdle(SessionBatchController& sessionBatchController) {
    clearIdleState();
    // The application session was closed on going idle: the switch reopens it, or starts a new one when the user
    // came back to something else or after too long.
    if (auto session = sessionBatchController.appSwitchTracker().frontmostAppSession())
        sessionBatchController.handleAppSwitch(std::move(session));

    MusicPlaybackTracker& musicPlaybackTracker = sessionBatchController.musicPlaybackTracker();
    if (!musicPlaybackTracker.isSuspended())
        return;
    musicPlaybackTracker.setSuspended(false);
    const QDateTime at = musicPlaybackTracker.now();
    for (const MusicPlayer& player : MusicPlayer::all()) {
        const auto state = musicPlaybackTracker.states().find(player.app.bundleIdentifier);
        if (state != musicPlaybackTracker.states().end() && state->second.isPlaying)
            musicPlaybackTracker.openSession(player, at);
    }
}

void IdleTimeController::clearIdleState() {
    isIdle_ = false;
    lastTick_ = clock_();
    if (resumeFromIdleTracker_) {
        eventTracker_.removeMonitor(*resumeFromIdleTracker_);
        resumeFromIdleTracker_.reset();
    }
}

bool IdleTimeController::isGapSince(const QDateTime& time) const {
    return time.msecsTo(clock_()) / 1000.0 > minIdleTime_;
}

} // namespace tarnwell
