#include "platform/dbus/LogindSleepMonitor.h"

namespace tarnwell {

LogindSleepMonitor::LogindSleepMonitor(QDBusConnection systemBus, NotificationCenter& workspaceCenter, QObject* parent)
    : QObject(parent), workspaceCenter_(workspaceCenter),
      inhibitor_(systemBus, QStringLiteral("sleep"),
                 QStringLiteral("Ending the tracked sessions at the time the computer sleeps")) {
    // Naming the service makes Qt D-Bus accept the signal only from the name's current owner, so no other client of
    // the bus can fake a sleep.
    systemBus.connect(logind::service, logind::path, logind::managerInterface, QStringLiteral("PrepareForSleep"), this,
                      SLOT(prepareForSleep(bool)));
    inhibitor_.take();
}

void LogindSleepMonitor::prepareForSleep(bool starting) {
    if (!starting) {
        if (!inhibitor_.isHeld())
            inhibitor_.take();
        return;
    }
    // Delivery is synchronous on the main thread, so the observers have read the sleep time when post() returns.
    workspaceCenter_.post({WorkspaceNotification::willSleep, {}});
    inhibitor_.release();
}

} // namespace tarnwell
