/*
 * Builds the Linux tracking services. The MPRIS notifications, the logind sleep monitor and the Qt
 * timer provider are made in the initializer list, then the session's desktop is chosen and built.
 * trackingPlatform hands out references into these owned objects, with the AT-SPI script type
 * reading the desktop's shared frontmost process.
 */
#include "platform/linux/LinuxTrackingPlatform.h"

#include "platform/atspi/AtspiScriptLibrary.h"
#include "platform/dbus/LogindSleepMonitor.h"
#include "platform/dbus/MprisNotificationCenter.h"
#include "platform/gnome/GnomeDesktop.h"
#include "platform/kde/KdeDesktop.h"
#include "platform/wayland/WlrootsDesktop.h"
#include "platform/x11/X11Desktop.h"
#include "sync/network/ProductionErrorLogger.h"
#include "tracking/services/QtTimerProvider.h"

namespace tarnwell {
namespace {

// wlroots, and any value outside the listed cases, fall through to WlrootsDesktop, so a desktop is
// always returned.
std::unique_ptr<LinuxDesktop> makeDesktop(DesktopSession session, NotificationCenter& workspaceNotificationCenter,
                                          const QDBusConnection& sessionBus) {
    switch (session) {
    case DesktopSession::x11:
        return std::make_unique<X11Desktop>(workspaceNotificationCenter);
    case DesktopSession::gnome:
        return std::make_unique<GnomeDesktop>(sessionBus, workspaceNotificationCenter);
    case DesktopSession::kde:
        return std::make_unique<KdeDesktop>(sessionBus, workspaceNotificationCenter);
    case DesktopSession::wlroots:
        break;
    }
    return std::make_unique<WlrootsDesktop>(workspaceNotificationCenter);
}

} // namespace

LinuxTrackingPlatform::LinuxTrackingPlatform(DesktopSession session, NotificationCenter& workspaceNotificationCenter,
                                             const QDBusConnection& sessionBus, const QDBusConnection& systemBus)
    : workspaceNotificationCenter_(workspaceNotificationCenter),
      musicNotifications_(std::make_unique<MprisNotificationCenter>(sessionBus, workspaceNotificationCenter)),
      sleepMonitor_(std::make_unique<LogindSleepMonitor>(systemBus, workspaceNotificationCenter)),
      timerProvider_(std::make_shared<QtTimerProvider>()) {
    qInfo("Tracking the desktop session: %s", qPrintable(describe(session)));
    // desktop_ is declared first but assigned here, after the other members and the log line are
    // done.
    desktop_ = makeDesktop(session, workspaceNotificationCenter, sessionBus);
}

// Defaulted here, where MprisNotificationCenter and LogindSleepMonitor are complete types, as
// their unique_ptr members need.
LinuxTrackingPlatform::~LinuxTrackingPlatform() = default;

TrackingPlatform LinuxTrackingPlatform::trackingPlatform() {
    // The result refers into desktop_ and musicNotifications_, so it must not outlive this object.
    return TrackingPlatform{
        .workspace = desktop_->workspace(),
        .workspaceNotificationCenter = workspaceNotificationCenter_,
        .distributedNotificationCenter = *musicNotifications_,
        .eventSource = desktop_->eventSource(),
        .eventTracker = desktop_->eventTracker(),
        .scriptType = AtspiScriptLibrary::scriptType(desktop_->frontmostProcess()),
        .timerProvider = timerProvider_,
        .errorLogger = productionErrorLogger(),
    };
}

} // namespace tarnwell
