#pragma once

#include "platform/linux/DesktopSession.h"
#include "platform/linux/LinuxDesktop.h"
#include "tracking/services/TimerProviderProtocol.h"
#include "tracking/services/TrackingPlatform.h"

#include <QDBusConnection>

#include <memory>

namespace tarnwell {

class LogindSleepMonitor;
class MprisNotificationCenter;

// The desktop services that tracking listens to on Linux, made once and kept for the life of the process: the
// frontmost application and the user's input from the session's own desktop (X11, or GNOME, KDE or another Wayland
// compositor), sleep through logind, Spotify through MPRIS, browsers' front tabs over the accessibility bus. The
// workspace's notifications (activations, terminations, sleep) are posted on the given centre. Main thread.
class LinuxTrackingPlatform final {
public:
    LinuxTrackingPlatform(DesktopSession session, NotificationCenter& workspaceNotificationCenter,
                          const QDBusConnection& sessionBus, const QDBusConnection& systemBus);
    ~LinuxTrackingPlatform();

    // The services as tracking takes them; valid while this object lives.
    TrackingPlatform trackingPlatform();
    // The event loop's timers, which the window's views use too.
    TimerProviderProtocol& timerProvider() { return *timerProvider_; }

private:
    NotificationCenter& workspaceNotificationCenter_;
    std::unique_ptr<LinuxDesktop> desktop_;
    std::unique_ptr<MprisNotificationCenter> musicNotifications_;
    std::unique_ptr<LogindSleepMonitor> sleepMonitor_;
    std::shared_ptr<TimerProviderProtocol> timerProvider_;
};

} // namespace tarnwell
