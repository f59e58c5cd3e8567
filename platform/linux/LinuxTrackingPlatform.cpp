#include "platform/linux/LinuxTrackingPlatform.h"

#include "platform/atspi/AtspiScriptLibrary.h"
#include "platform/dbus/LogindSleepMonitor.h"
#include "platform/dbus/MprisNotificationCenter.h"
#include "platform/gnome/GnomeShellWorkspace.h"
#include "platform/gnome/MutterEventSource.h"
#include "platform/gnome/MutterEventTracker.h"
#include "platform/kde/KWinWorkspace.h"
#include "platform/wayland/ForeignToplevelWorkspace.h"
#include "platform/wayland/WaylandIdleEventSource.h"
#include "platform/wayland/WaylandIdleEventTracker.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XInputEventSource.h"
#include "platform/x11/XInputEventTracker.h"
#include "tracking/services/QtTimerProvider.h"

#include <QDBusConnection>

namespace tarnwell {

LinuxTrackingPlatform::LinuxTrackingPlatform(DesktopSession session)
    : musicNotifications_(
          std::make_unique<MprisNotificationCenter>(QDBusConnection::sessionBus(), NotificationCenter::workspace())),
      sleepMonitor_(std::make_unique<LogindSleepMonitor>(QDBusConnection::systemBus(), NotificationCenter::workspace())),
      timerProvider_(std::make_shared<QtTimerProvider>()) {
    qInfo("Tracking the desktop session: %s", qPrintable(describe(session)));
    switch (session) {
    case DesktopSession::x11: {
        auto workspace = std::make_unique<X11Workspace>();
        frontmostProcess_ = workspace->frontmostProcess();
        workspace_ = std::move(workspace);
        eventSource_ = std::make_unique<XInputEventSource>();
        eventTracker_ = std::make_unique<XInputEventTracker>();
        return;
    }
    case DesktopSession::gnome: {
        auto workspace = std::make_unique<GnomeShellWorkspace>(QDBusConnection::sessionBus());
        frontmostProcess_ = workspace->frontmostProcess();
        workspace_ = std::move(workspace);
        eventSource_ = std::make_unique<MutterEventSource>(QDBusConnection::sessionBus());
        eventTracker_ = std::make_unique<MutterEventTracker>(QDBusConnection::sessionBus());
        return;
    }
    case DesktopSession::kde: {
        auto workspace =
            std::make_unique<KWinWorkspace>(QDBusConnection::sessionBus(), KWinWorkspace::installedScriptPath());
        frontmostProcess_ = workspace->frontmostProcess();
        workspace_ = std::move(workspace);
        break;
    }
    case DesktopSession::wlroots: {
        // wlroots does not say which process a window belongs to; the browser's active window is found on the
        // accessibility bus alone.
        auto workspace = std::make_unique<ForeignToplevelWorkspace>();
        frontmostProcess_ = workspace->frontmostProcess();
        workspace_ = std::move(workspace);
        break;
    }
    }
    // KWin and the other compositors tell idle time and input through the Wayland idle protocols.
    eventSource_ = std::make_unique<WaylandIdleEventSource>();
    eventTracker_ = std::make_unique<WaylandIdleEventTracker>();
}

LinuxTrackingPlatform::~LinuxTrackingPlatform() = default;

TrackingPlatform LinuxTrackingPlatform::trackingPlatform() {
    return TrackingPlatform{
        .workspace = *workspace_,
        .workspaceNotificationCenter = NotificationCenter::workspace(),
        .distributedNotificationCenter = *musicNotifications_,
        .eventSource = *eventSource_,
        .eventTracker = *eventTracker_,
        .scriptType = AtspiScriptLibrary::scriptType(frontmostProcess_),
        .timerProvider = timerProvider_,
    };
}

} // namespace tarnwell
