#pragma once

#include "platform/linux/LinuxDesktop.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XInputEventSource.h"
#include "platform/x11/XInputEventTracker.h"

namespace tarnwell {

// An X11 session with an EWMH window manager: the workspace from the window manager's root properties, idle time and
// input monitors from XInput 2 raw events. Each of the three keeps its own connection to the X server: XInput
// selects raw events per connection, so the idle time, which stops listening at the first event until the next
// question, and the input monitors, which listen while one is installed, would otherwise share one selection, and
// the workspace's property changes would be read whenever the idle time is asked (it reads the events due before
// answering). Main thread.
class X11Desktop final : public LinuxDesktop {
public:
    explicit X11Desktop(NotificationCenter& notificationCenter) : workspace_(notificationCenter) {}

    WorkspaceProtocol& workspace() override { return workspace_; }
    EventSourceProtocol& eventSource() override { return eventSource_; }
    EventTrackerProtocol& eventTracker() override { return eventTracker_; }
    std::shared_ptr<const FrontmostProcess> frontmostProcess() const override { return workspace_.frontmostProcess(); }

private:
    X11Workspace workspace_;
    XInputEventSource eventSource_;
    XInputEventTracker eventTracker_;
};

} // namespace tarnwell
