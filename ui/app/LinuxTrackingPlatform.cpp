/*
 * Builds the desktop services that tracking reads on Linux for a given session. MPRIS, logind
 * sleep and a Qt timer provider are made for every session. The workspace, event source and event
 * tracker are then chosen by the kind of session: X11 and GNOME get their own input sources, while
 * KDE and wlroots share the Wayland idle ones. trackingPlatform() lends references to the owned
 * objects, so they stay valid only while this object lives.
 */
#include "ui/app/LinuxTrackingPlatform.h"

#include "platform/dbus/LogindSleepMonitor.h"
#include "platform/dbus/MprisNotificationCenter.h"
#include "platform/gnome/GnomeShellWorkspace.h"
#include "platform/gnome/MutterEventSource.h"
#include "platform/gnome/MutterEventTracker.h"
#include "platform/kde/KWinWorkspace.h"
#include "platform/script/OsascriptLibrary.h"
#include "platform/wayland/ForeignToplevelWorkspace.h"
#include "platform/wayland/WaylandIdleEventSource.h"
#include "platform/wayland/WaylandIdleEventTracker.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XInputEventSource.h"
#include "platform/x11/XInputEventTracker.h"
#include "tracking/services/QtTimerProvider.h"

#include <QDBusConnection>

namespace tarnwell {

// MPRIS is read on the session bus and logind on the system bus. Both report through the workspace
// notification center.
LinuxTrackingPlatform::LinuxTrackingPlatform(DesktopSession session)
    : musicNotifications_(
          std::make_unique<MprisNotificationCenter>(QDBusConnection::sessionBus(), NotificationCenter::workspace())),
      sleepMonitor_(std::make_unique<LogindSleepMonitor>(QDBusConnection::systemBus(), NotificationCenter::workspace())),
      timerProvider_(std::make_shared<QtTimerProvider>()) {
    qInfo("Tracking the desktop session: %s", qPrintable(describe(session)));
    // The x11 and gnome cases return at once with all three objects set. The kde and wlroots cases
    // only set the workspace and break out to the shared event source and tracker below.
    switch (session) {
    case DesktopSession::x11:
        workspace_ = std::make_unique<X11Workspace>();
        eventSource_ = std::make_unique<XInputEventSource>();
        eventTracker_ = std::make_unique<XInputEventTracker>();
        return;
    case DesktopSession::gnome:
        workspace_ = std::make_unique<GnomeShellWorkspace>(QDBusConnection::sessionBus());
        eventSource_ = std::make_unique<MutterEventSource>(QDBusConnection::sessionBus());
        eventTracker_ = std::make_unique<MutterEventTracker>(QDBusConnection::sessionBus());
        return;
    case DesktopSession::kde:
        workspace_ = std::make_unique<KWinWorkspace>(QDBusConnection::sessionBus(), KWinWorkspace::installedScriptPath());
        break;
    case DesktopSession::wlroots:
        workspace_ = std::make_unique<ForeignToplevelWorkspace>();
        break;
    }
    // KWin and the other compositors tell idle time and input through the Wayland idle protocols.
    eventSource_ = std::make_unique<WaylandIdleEventSource>();
    eventTracker_ = std::make_unique<WaylandIdleEventTracker>();
}

// Defaulted here, where the owned types are complete, because the unique_ptr members need full
// types to be destroyed.
LinuxTrackingPlatform::~LinuxTrackingPlatform() = default;

TrackingPlatform LinuxTrackingPlatform::trackingPlatform() {
    // Only the timer provider is handed over shared. Every other member is lent by reference.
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
