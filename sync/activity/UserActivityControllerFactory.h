#pragma once

#include "sync/activity/UserActivityController.h"
#include "sync/network/ProductionErrorLogger.h"
#include "tracking/configuration/Configuration.h"
#include "tracking/services/ScriptLibraryProtocol.h"

namespace tarnwell {

class AuthController;

// The platform's services that tracking listens to, and the clock, timers and time zone everything runs on.
struct TrackingPlatform {
    WorkspaceProtocol& workspace;
    NotificationCenter& workspaceNotificationCenter;
    DistributedNotificationObserving& distributedNotificationCenter;
    const EventSourceProtocol& eventSource;
    EventTrackerProtocol& eventTracker;
    // Makes the scripts that ask a browser for its front tab.
    ScriptType scriptType;
    std::shared_ptr<TimerProviderProtocol> timerProvider;
    Clock now = systemNow;
    std::function<QTimeZone()> timeZoneProvider = [] { return QTimeZone::systemTimeZone(); };
    std::shared_ptr<ErrorLoggerProtocol> errorLogger = productionErrorLogger();
};

// The coordinator with everything it builds and drives for the life of the process: the session batch and its
// trackers, the activity API client on the sign-in's network session, the category list store, the unlisted-time
// reporter and the statistics, each configured from `configuration` and the files of the application's data folder.
std::shared_ptr<UserActivityController> makeUserActivityController(std::shared_ptr<AuthController> authController,
                                                                   UserDefaults& defaults, TrackingPlatform platform,
                                                                   const Configuration& configuration);

} // namespace tarnwell
