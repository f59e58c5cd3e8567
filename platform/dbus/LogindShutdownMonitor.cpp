#include "platform/dbus/LogindShutdownMonitor.h"

#include <QDBusVariant>

namespace tarnwell {

namespace {

const QString quitReason = QStringLiteral("Uploading the last tracked sessions");

} // namespace

LogindShutdownMonitor::LogindShutdownMonitor(QDBusConnection systemBus, QObject* parent)
    : QObject(parent), shutdownInhibitor_(systemBus, QStringLiteral("shutdown"), quitReason),
      sleepInhibitor_(systemBus, QStringLiteral("sleep"), quitReason) {
    // Only the owner of logind's name can announce a shutdown or a sleep.
    systemBus.connect(logind::service, logind::path, logind::managerInterface, QStringLiteral("PrepareForShutdown"),
                      this, SLOT(prepareForShutdown(bool)));
    systemBus.connect(logind::service, logind::path, logind::managerInterface, QStringLiteral("PrepareForSleep"), this,
                      SLOT(prepareForSleep(bool)));
    shutdownInhibitor_.take();
    // Asynchronous, as every call to logind: the delay is needed only once a shutdown comes.
    auto get = QDBusMessage::createMethodCall(logind::service, logind::path,
                                              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << logind::managerInterface << QStringLiteral("InhibitDelayMaxUSec");
    systemBus.callWithCallback(get, this, SLOT(inhibitDelayRead(QDBusMessage)));
}

void LogindShutdownMonitor::quitStarted() {
    if (isQuitting_)
        return;
    isQuitting_ = true;
    sleepInhibitor_.take();
}

void LogindShutdownMonitor::prepareForShutdown(bool starting) {
    // A shutdown called off finds the quit it started under way, and lets it finish: the user's data is still sent.
    if (starting)
        emit shutdownStarting(inhibitDelaySeconds_);
    else
        emit shutdownCancelled();
}

void LogindShutdownMonitor::prepareForSleep(bool starting) {
    // Outside the quit a sleep is the sleep monitor's alone.
    if (!isQuitting_)
        return;
    if (starting)
        emit sleepStartingDuringQuit(inhibitDelaySeconds_);
    else
        emit sleepCancelledDuringQuit();
}

void LogindShutdownMonitor::inhibitDelayRead(const QDBusMessage& reply) {
    bool isNumber = false;
    const qulonglong microseconds = reply.arguments().value(0).value<QDBusVariant>().variant().toULongLong(&isNumber);
    if (isNumber)
        inhibitDelaySeconds_ = double(microseconds) / 1e6;
}

} // namespace tarnwell
