#pragma once

#include "tracking/services/NotificationCenter.h"
#include "tracking/services/WorkspaceProtocol.h"

namespace tarnwell::testing {

// A workspace whose frontmost application and notifications the test sets.
class FakeWorkspace final : public WorkspaceProtocol {
public:
    std::optional<RunningApplication> frontmost;
    NotificationCenter notificationCenter;

    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }

    // Makes the application frontmost and posts its activation.
    void activate(const RunningApplication& application) {
        frontmost = application;
        notificationCenter.post({WorkspaceNotification::didActivateApplication,
                                 {{WorkspaceNotification::applicationKey, QVariant::fromValue(application)}}});
    }
};

} // namespace tarnwell::testing
