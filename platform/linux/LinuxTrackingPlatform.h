#pragma once

#include "sync/activity/UserActivityControllerFactory.h"
#include "platform/linux/FrontmostProcess.h"
#include "platform/linux/DesktopSession.h"

#include <memory>

namespace tarnwell {

class LogindSleepMonitor;
class MprisNotificationCenter;

// The desktop services that tracking listens to on Linux, made once and kept for the life of the process: the
// frontmost application and the user's input from the session's own sources (X11, or GNOME, KDE or another Wayland
// compositor), sleep through logind, Spotify through MPRIS, browsers' front tabs over the accessibility bus. Main thread.
class LinuxTrackingPlatform final {
public:
    explicit LinuxTrackingPlatform(DesktopSession session = currentDesktopSession());
    ~LinuxTrackingPlatform();

    // The services as tracking takes them; valid while this object lives.
    TrackingPlatform trackingPlatform();
    // The event loop's timers, which the window's views use too.
    TimerProviderProtocol& timerProvider() { return *timerProvider_; }

private:
    std::unique_ptr<WorkspaceProtocol> workspace_;
    std::unique_ptr<EventSourceProtocol> eventSource_;
    std::unique_ptr<EventTrackerProtocol> eventTracker_;
    std::unique_ptr<MprisNotificationCenter> musicNotifications_;
    std::unique_ptr<LogindSleepMonitor> sleepMonitor_;
    std::shared_ptr<TimerProviderProtocol> timerProvider_;
    // Where the browser queries find the frontmost window's process; the workspace fills it where it knows it.
    std::shared_ptr<const FrontmostProcess> frontmostProcess_;
};

} // namespace tarnwell
