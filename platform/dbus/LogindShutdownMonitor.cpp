#include "platform/dbus/LogindShutdownMonitor.h"

namespace tarnwell {

LogindShutdownMonitor::LogindShutdownMonitor(QDBusConnection systemBus, QObject* parent)
    : QObject(parent),
      inhibitor_(systemBus, QStringLiteral("shutdown"), QStringLiteral("Uploading the last tracked sessions")) {
    // Only the owner of logind's name can announce a shutdown.
    systemBus.connect(logind::service, logind::path, logind::managerInterface, QStringLiteral("PrepareForShutdown"),
                      this, SLOT(prepareForShutdown(bool)));
    inhibitor_.take();
}

void LogindShutdownMonitor::prepareForShutdown(bool starting) {
    // A shutdown called off after it began finds the quit already under way: nothing to undo.
    if (starting)
        emit shutdownStarting();
}

} // namespace tarnwell
