#include "platform/dbus/LogindSleepMonitor.h"

#include <QDBusError>

namespace tarnwell {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

LogindSleepMonitor::LogindSleepMonitor(QDBusConnection systemBus, NotificationCenter& workspaceCenter, QObject* parent)
    : QObject(parent), bus_(std::move(systemBus)), workspaceCenter_(workspaceCenter) {
    // Naming the service makes Qt D-Bus accept the signal only from the name's current owner, so no other client of
    // the bus can fake a sleep.
    bus_.connect(service, path, managerInterface, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    takeInhibitor();
}

void LogindSleepMonitor::prepareForSleep(bool starting) {
    if (!starting) {
        if (!inhibitor_.isValid())
            takeInhibitor();
        return;
    }
    // Delivery is synchronous on the main thread, so the observers have read the sleep time when post() returns.
    workspaceCenter_.post({WorkspaceNotification::willSleep, {}});
    inhibitor_ = QDBusUnixFileDescriptor();
}

void LogindSleepMonitor::takeInhibitor() {
    auto call = QDBusMessage::createMethodCall(service, path, managerInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Tarnwell")
         << QStringLiteral("Ending the tracked sessions at the time the computer sleeps") << QStringLiteral("delay");
    // Asynchronous: a blocking call would stall the main thread for as long as logind takes to answer.
    bus_.callWithCallback(call, this, SLOT(inhibitorTaken(QDBusMessage)), SLOT(inhibitorRefused(QDBusError)));
}

void LogindSleepMonitor::inhibitorTaken(const QDBusMessage& reply) {
    inhibitor_ = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
}

void LogindSleepMonitor::inhibitorRefused(const QDBusError& error) {
    // The notification still comes without the inhibitor, only possibly after the machine has begun to sleep.
    qWarning("No sleep inhibitor from logind: %s", qPrintable(error.name()));
}

} // namespace tarnwell
