#pragma once

#include "platform/linux/LinuxDesktop.h"
#include "platform/wayland/ForeignToplevelWorkspace.h"
#include "platform/wayland/WaylandIdleInput.h"

namespace tarnwell {

// A Wayland session of a compositor other than GNOME's and KDE's (sway, labwc, Wayfire, Hyprland...): the workspace
// from wlroots' foreign-toplevel management, idle time and input monitors from the idle protocols, all on one
// connection to the compositor. Main thread.
class WlrootsDesktop final : public LinuxDesktop {
public:
    explicit WlrootsDesktop(NotificationCenter& notificationCenter);

    WorkspaceProtocol& workspace() override { return workspace_; }
    EventSourceProtocol& eventSource() override { return input_.eventSource(); }
    EventTrackerProtocol& eventTracker() override { return input_.eventTracker(); }
    // wlroots does not say which process a window belongs to; the browser's active window is found on the
    // accessibility bus alone.
    std::shared_ptr<const FrontmostProcess> frontmostProcess() const override { return workspace_.frontmostProcess(); }

private:
    // Made before and destroyed after the objects made on it.
    std::unique_ptr<WaylandConnection> connection_;
    ForeignToplevelWorkspace workspace_;
    WaylandIdleInput input_;
};

} // namespace tarnwell
