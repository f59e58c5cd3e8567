#pragma once

#include "platform/kde/KWinWorkspace.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/wayland/WaylandIdleInput.h"

namespace tarnwell {

// A KDE Plasma session on Wayland: the workspace from our KWin script over the session bus, idle time and input
// monitors from KWin's idle protocol on one connection to the compositor. Main thread.
class KdeDesktop final : public LinuxDesktop {
public:
    KdeDesktop(QDBusConnection sessionBus, NotificationCenter& notificationCenter);

    WorkspaceProtocol& workspace() override { return workspace_; }
    EventSourceProtocol& eventSource() override { return input_.eventSource(); }
    EventTrackerProtocol& eventTracker() override { return input_.eventTracker(); }
    std::shared_ptr<const FrontmostProcess> frontmostProcess() const override { return workspace_.frontmostProcess(); }

private:
    KWinWorkspace workspace_;
    // Made before and destroyed after the input made on it.
    std::unique_ptr<WaylandConnection> connection_;
    WaylandIdleInput input_;
};

} // namespace tarnwell
