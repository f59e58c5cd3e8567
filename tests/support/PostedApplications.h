#pragma once

#include "tracking/services/NotificationCenter.h"
#include "tracking/services/RunningApplication.h"

#include <QTest>

namespace tarnwell {

inline char* toString(const RunningApplication& application) {
    return QTest::toString(
        QStringLiteral("%1 (%2)").arg(application.localizedName.value_or(QStringLiteral("<none>")),
                                      application.bundleIdentifier.value_or(QStringLiteral("<none>"))));
}

namespace testing {

// The applications a workspace posts under one notification name, in order.
class PostedApplications {
public:
    PostedApplications(NotificationCenter& center, const QString& name) {
        center.addObserver(name, [this](const Notification& notification) {
            applications.append(
                notification.userInfo.value(WorkspaceNotification::applicationKey).value<RunningApplication>());
        });
    }
    QList<RunningApplication> applications;
};

// A workspace's notification centre with the activations and the terminations posted on it.
struct WorkspacePosts {
    NotificationCenter center;
    PostedApplications activations{center, WorkspaceNotification::didActivateApplication};
    PostedApplications terminations{center, WorkspaceNotification::didTerminateApplication};
};

} // namespace testing
} // namespace tarnwell
