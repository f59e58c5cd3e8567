#pragma once

#include "sync/activity/UserActivityControllerFactory.h"

#include <memory>

namespace tarnwell {

class LogindSleepMonitor;
class MprisNotificationCenter;
class X11Workspace;
class XInputEventSource;
class XInputEventTracker;

// The desktop services that tracking listens to on Linux, made once and kept for the life of the process: the X11
// workspace and input, sleep through logind, Spotify through MPRIS, browser queries through osascript. Main thread.
class LinuxTrackingPlatform final {
public:
    LinuxTrackingPlatform();
    ~LinuxTrackingPlatform();

    // The services as tracking takes them; valid while this object lives.
    TrackingPlatform trackingPlatform();
    // The event loop's timers, which the window's views use too.
    TimerProviderProtocol& timerProvider() { return *timerProvider_; }

private:
    std::unique_ptr<X11Workspace> workspace_;
    std::unique_ptr<XInputEventSource> eventSource_;
    std::unique_ptr<XInputEventTracker> eventTracker_;
    std::unique_ptr<MprisNotificationCenter> musicNotifications_;
    std::unique_ptr<LogindSleepMonitor> sleepMonitor_;
    std::shared_ptr<TimerProviderProtocol> timerProvider_;
};

} // namespace tarnwell
