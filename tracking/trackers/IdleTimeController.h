#pragma once

#include "tracking/services/Clock.h"
#include "tracking/services/EventTrackerProtocol.h"
#include "tracking/services/NotificationCenter.h"
#include "tracking/services/TimerProviderProtocol.h"
#include "tracking/trackers/IdleTimeTracker.h"

#include <memory>
#include <optional>

namespace tarnwell {

class SessionBatchController;

// Notices when the user has left the computer (no input for a while, sleep, or a gap between polls that shows the
// machine was suspended), ends the open sessions then, and opens new ones at the first sign of the user's return.
class IdleTimeController {
public:
    // The input that shows the user is back, which its global monitor listens to while the user is idle. Clicks,
    // drags, key releases and modifier changes are left to the poll.
    static constexpr EventMask returnEvents = EventMaskFlag::mouseMoved | EventMaskFlag::keyDown |
                                              EventMaskFlag::beginGesture | EventMaskFlag::scrollWheel |
                                              EventMaskFlag::changeMode;

    IdleTimeController(double idlePollingInterval, double minIdleTime, TimerProviderProtocol& timerProvider,
                       EventTrackerProtocol& eventTracker, IdleTimeTracker timeTracker,
                       NotificationCenter& notificationCenter, Clock clock);

    // Starts polling and watching for sleep; does nothing when already started. The poll timer and the sleep
    // observer keep the batch controller alive until stop().
    void start(const std::shared_ptr<SessionBatchController>& sessionBatchController);
    void stop();

    // Ends the open sessions at the last poll when more than the minimum idle time has passed since it: the process
    // or the machine was suspended in between without notice.
    void endSessionsAfterTimerGap(SessionBatchController& sessionBatchController);

    bool isIdle() const { return isIdle_; }

private:
    void tick(SessionBatchController& sessionBatchController);
    void handleWillSleep(SessionBatchController& sessionBatchController, const QDateTime& at);
    // Ends the sessions at `at`, forgets which players were playing, and goes idle unless already idle.
    void endSessionsForAbsence(SessionBatchController& sessionBatchController, const QDateTime& at);
    void enterIdle(SessionBatchController& sessionBatchController);
    void resumeFromIdle(SessionBatchController& sessionBatchController);
    void clearIdleState();
    bool isGapSince(const QDateTime& time) const;

    double idlePollingInterval_;
    double minIdleTime_;
    TimerProviderProtocol& timerProvider_;
    bool isIdle_ = false;
    EventTrackerProtocol& eventTracker_;
    IdleTimeTracker timeTracker_;
    NotificationCenter& notificationCenter_;
    Clock clock_;
    std::unique_ptr<TimerProtocol> timer_;
    std::optional<MonitorToken> resumeFromIdleTracker_;
    std::optional<ObserverToken> sleepObserver_;
    // The latest poll, or the latest return from idle when that came later; none before the first poll after a
    // start, and from going idle until the next poll.
    std::optional<QDateTime> lastTick_;
};

} // namespace tarnwell
