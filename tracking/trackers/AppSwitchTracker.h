#pragma once

#include "tracking/records/AppSession.h"
#include "tracking/services/Clock.h"
#include "tracking/services/NotificationCenter.h"
#include "tracking/services/WorkspaceProtocol.h"

#include <memory>
#include <optional>

namespace tarnwell {

class SessionBatchController;

// Turns each activation of an application into a new application session for the batch controller.
class AppSwitchTracker {
public:
    AppSwitchTracker(NotificationCenter& notificationCenter, WorkspaceProtocol& workspace, Clock clock);

    // Replaces the activation observer. The observer keeps the batch controller alive until it is removed; when
    // not signed in it receives activations and ignores them.
    void startObserving(const std::shared_ptr<SessionBatchController>& sessionBatchController, bool isLoggedIn);
    void stopObserving();
    bool isObserving() const { return appSwitchObserver_.has_value(); }

    // A session starting now for the application an activation carries, or the session it carries; none for
    // anything else.
    std::shared_ptr<AppSessionProtocol> appSession(const Notification& notification) const;
    // A session starting now for the frontmost application, if there is one.
    std::shared_ptr<AppSessionProtocol> frontmostAppSession() const;

private:
    std::shared_ptr<AppSessionProtocol> newAppSession(const RunningApplication& application) const;

    NotificationCenter& notificationCenter_;
    std::optional<ObserverToken> appSwitchObserver_;
    WorkspaceProtocol& workspace_;
    Clock clock_;
};

} // namespace tarnwell

Q_DECLARE_METATYPE(std::shared_ptr<tarnwell::AppSessionProtocol>)
