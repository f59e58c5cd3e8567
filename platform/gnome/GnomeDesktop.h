#pragma once

#include "platform/gnome/GnomeShellWorkspace.h"
#include "platform/gnome/MutterEventSource.h"
#include "platform/gnome/MutterEventTracker.h"
#include "platform/linux/LinuxDesktop.h"

namespace tarnwell {

// A GNOME session on Wayland: the workspace from our GNOME Shell extension, idle time and input monitors from one
// client of Mutter's idle monitor, all over the session bus. Main thread.
class GnomeDesktop final : public LinuxDesktop {
public:
    GnomeDesktop(const QDBusConnection& sessionBus, NotificationCenter& notificationCenter);

    WorkspaceProtocol& workspace() override { return workspace_; }
    EventSourceProtocol& eventSource() override { return eventSource_; }
    EventTrackerProtocol& eventTracker() override { return eventTracker_; }
    std::shared_ptr<const FrontmostProcess> frontmostProcess() const override { return workspace_.frontmostProcess(); }

private:
    GnomeShellWorkspace workspace_;
    // Made before and destroyed after the two that watch through it.
    MutterIdleMonitor idleMonitor_;
    MutterEventSource eventSource_;
    MutterEventTracker eventTracker_;
};

} // namespace tarnwell
