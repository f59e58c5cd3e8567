#pragma once

#include "platform/linux/FrontmostProcess.h"
#include "tracking/services/EventSourceProtocol.h"
#include "tracking/services/EventTrackerProtocol.h"
#include "tracking/services/WorkspaceProtocol.h"

#include <memory>

namespace tarnwell {

// One desktop session as tracking listens to it: its workspace, the user's idle time and the global input monitors,
// thin adapters made together over the session's one connection (or idle monitor) and kept for the life of the
// process. Main thread.
class LinuxDesktop {
public:
    virtual ~LinuxDesktop() = default;

    virtual WorkspaceProtocol& workspace() = 0;
    virtual EventSourceProtocol& eventSource() = 0;
    virtual EventTrackerProtocol& eventTracker() = 0;
    // The frontmost application's name and local process, for the browser queries on worker threads; the workspace
    // fills it where it knows it.
    virtual std::shared_ptr<const FrontmostProcess> frontmostProcess() const = 0;
};

} // namespace tarnwell
