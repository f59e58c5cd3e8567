#pragma once

#include "tracking/services/RunningApplication.h"

namespace tarnwell {

// The desktop session's view of applications. Its notifications (activation, termination, will-sleep) arrive
// through the workspace notification centre.
class WorkspaceProtocol {
public:
    virtual ~WorkspaceProtocol() = default;

    // The application that receives key events, if any.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
};

} // namespace tarnwell
