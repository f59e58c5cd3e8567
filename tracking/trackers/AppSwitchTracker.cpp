#include "tracking/trackers/AppSwitchTracker.h"

#include "tracking/services/MainThread.h"
#include "tracking/trackers/SessionBatchController.h"

namespace tarnwell {

AppSwitchTracker::AppSwitchTracker(NotificationCenter& notificationCenter, WorkspaceProtocol& workspace, Clock clock)
    : notificationCenter_(notificationCenter), workspace_(workspace), clock_(std::move(clock)) {}

void AppSwitchTracker::startObserving(const std::shared_ptr<SessionBatchController>& sessionBatchController,
                                      bool isLoggedIn) {
    stopObserving();
    appSwitchObserver_ =
        notificationCenter_.addObserver(WorkspaceNotification::didActivateApplication,
                                        [this, sessionBatchController, isLoggedIn](const Notification& notification) {
                                            if (!isLoggedIn)
                                                return;
                                            postToMainThread([this, sessionBatchController, notification] {
                                                // An activation queued before tracking stopped must not open a session
                                                // afterwards.
                                                if (!appSwitchObserver_)
                                                    return;
                                                if (auto session = appSession(notification))
                                                    sessionBatchController->handleAppSwitch(std::move(session));
                                            });
                                        });
}

void AppSwitchTracker::stopObserving() {
    if (appSwitchObserver_) {
        notificationCenter_.removeObserver(*appSwitchObserver_);
        appSwitchObserver_.reset();
    }
}

std::shared_ptr<AppSessionProtocol> AppSwitchTracker::appSession(const Notification& notification) const {
    const QVariant entry = notification.userInfo.value(WorkspaceNotification::applicationKey);
    if (entry.metaType() == QMetaType::fromType<RunningApplication>())
        return newAppSession(entry.value<RunningApplication>());
    if (entry.metaType() == QMetaType::fromType<std::shared_ptr<AppSessionProtocol>>())
        return entry.value<std::shared_ptr<AppSessionProtocol>>();
    return nullptr;
}

std::shared_ptr<AppSessionProtocol> AppSwitchTracker::frontmostAppSession() const {
    const auto application = workspace_.frontmostApplication();
    return application ? newAppSession(*application) : nullptr;
}

std::shared_ptr<AppSessionProtocol> AppSwitchTracker::newAppSession(const RunningApplication& application) const {
    return std::make_shared<AppSession>(application.localizedName, application.bundleIdentifier, clock_());
}

} // namespace tarnwell
