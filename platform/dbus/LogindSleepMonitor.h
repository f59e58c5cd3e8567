#pragma once

#include "platform/dbus/LogindDelayInhibitor.h"
#include "tracking/services/NotificationCenter.h"

#include <QDBusConnection>
#include <QObject>

namespace tarnwell {

// Turns logind's announcement that the machine is about to sleep into the workspace's will-sleep notification. While
// it exists it holds a delay inhibitor, so the machine waits for that notification to be handled and the sessions end
// at the real sleep time rather than at wake-up; a new inhibitor is taken after each wake-up. Lives on the main thread
// for as long as tracking runs.
class LogindSleepMonitor final : public QObject {
    Q_OBJECT

public:
    // `systemBus` is the connection that reaches logind: the system bus in production.
    LogindSleepMonitor(QDBusConnection systemBus, NotificationCenter& workspaceCenter, QObject* parent = nullptr);

private slots:
    void prepareForSleep(bool starting);

private:
    NotificationCenter& workspaceCenter_;
    LogindDelayInhibitor inhibitor_;
};

} // namespace tarnwell
