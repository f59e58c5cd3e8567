#pragma once

#include <QString>
#include <QVariantMap>

namespace tarnwell {

// A named event with its details; a value of an unexpected type under a key counts as absent to its readers.
struct Notification {
    QString name;
    QVariantMap userInfo;
};

// The workspace's notifications. An activation or termination carries the RunningApplication under applicationKey.
namespace WorkspaceNotification {
inline const QString didActivateApplication = QStringLiteral("WorkspaceDidActivateApplication");
inline const QString didTerminateApplication = QStringLiteral("WorkspaceDidTerminateApplication");
inline const QString willSleep = QStringLiteral("WorkspaceWillSleep");
inline const QString applicationKey = QStringLiteral("WorkspaceApplication");
} // namespace WorkspaceNotification

} // namespace tarnwell
