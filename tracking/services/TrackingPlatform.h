#pragma once

#include "tracking/services/Clock.h"
#include "tracking/services/DistributedNotificationObserving.h"
#include "tracking/services/ErrorLoggerProtocol.h"
#include "tracking/services/EventSourceProtocol.h"
#include "tracking/services/EventTrackerProtocol.h"
#include "tracking/services/NotificationCenter.h"
#include "tracking/services/ScriptLibraryProtocol.h"
#include "tracking/services/TimerProviderProtocol.h"
#include "tracking/services/WorkspaceProtocol.h"

#include <QTimeZone>

#include <functional>
#include <memory>

namespace tarnwell {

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
    // Where errors are reported: in the application, the crash and error reporting client's logger.
    std::shared_ptr<ErrorLoggerProtocol> errorLogger;
};

} // namespace tarnwell
