#include "platform/dbus/LogindDelayInhibitor.h"

#include <QDBusError>

namespace tarnwell {

LogindDelayInhibitor::LogindDelayInhibitor(QDBusConnection bus, QString what, QString why, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), what_(std::move(what)), why_(std::move(why)) {}

void LogindDelayInhibitor::take() {
    auto call = QDBusMessage::createMethodCall(logind::service, logind::path, logind::managerInterface,
                                               QStringLiteral("Inhibit"));
    call << what_ << QStringLiteral("Tarnwell") << why_ << QStringLiteral("delay");
    // Asynchronous: a blocking call would stall the main thread for as long as logind takes to answer.
    bus_.callWithCallback(call, this, SLOT(taken(QDBusMessage)), SLOT(refused(QDBusError)));
}

void LogindDelayInhibitor::taken(const QDBusMessage& reply) {
    descriptor_ = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
}

void LogindDelayInhibitor::refused(const QDBusError& error) {
    // The announcement still comes without the inhibitor, only possibly after the machine has begun to act on it.
    qWarning("No %s inhibitor from logind: %s", qPrintable(what_), qPrintable(error.name()));
}

} // namespace tarnwell
