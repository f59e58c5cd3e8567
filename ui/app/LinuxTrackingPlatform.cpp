#include "ui/app/LinuxTrackingPlatform.h"

#include "platform/dbus/LogindSleepMonitor.h"
#include "platform/dbus/MprisNotificationCenter.h"
#include "platform/script/OsascriptLibrary.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XInputEventSource.h"
#include "platform/x11/XInputEventTracker.h"
#include "tracking/services/QtTimerProvider.h"

#include <QDBusConnection>

namespace tarnwell {

LinuxTrackingPlatform::LinuxTrackingPlatform()
    : workspace_(std::make_unique<X11Workspace>()),
      eventSource_(std::make_unique<XInputEventSource>()),
      eventTracker_(std::make_unique<XInputEventTracker>()),
      musicNotifications_(
          std::make_unique<MprisNotificationCenter>(QDBusConnection::sessionBus(), NotificationCenter::workspace())),
      sleepMonitor_(std::make_unique<LogindSleepMonitor>(QDBusConnection::systemBus(), NotificationCenter::workspace())),
      timerProvider_(std::make_shared<QtTimerProvider>()) {}

LinuxTrackingPlatform::~LinuxTrackingPlatform() = default;

TrackingPlatform LinuxTrackingPlatform::trackingPlatform() {
    return TrackingPlatform{
        .workspace = *workspace_,
        .workspaceNotificationCenter = NotificationCenter::workspace(),
        .distributedNotificationCenter = *musicNotifications_,
        .eventSource = *eventSource_,
        .eventTracker = *eventTracker_,
        .scriptType = OsascriptLibrary::scriptType(),
        .timerProvider = timerProvider_,
    };
}

} // namespace tarnwell
