#include "platform/dbus/OwnedBusName.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QtGlobal>

#include <utility>

namespace tarnwell {

namespace {

// RequestName's answers: the name is ours, or we wait in its queue behind another owner.
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

QDBusMessage busDaemonCall(const QString& method, const QString& name) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method)
           << name;
}

} // namespace

OwnedBusName::OwnedBusName(QDBusConnection bus, QString name, QString whoseReports, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), name_(std::move(name)), whoseReports_(std::move(whoseReports)) {
    bus_.callWithCallback(busDaemonCall(QStringLiteral("RequestName"), name_) << 0u, this, SLOT(answered(QDBusMessage)),
                          SLOT(refused(QDBusError)));
}

OwnedBusName::~OwnedBusName() {
    bus_.send(busDaemonCall(QStringLiteral("ReleaseName"), name_));
}

void OwnedBusName::answered(const QDBusMessage& reply) {
    const uint answer = reply.arguments().value(0).toUInt();
    if (answer != primaryOwner && answer != alreadyOwner)
        qWarning("Another program holds the bus name %s, so %s reach it instead of Tarnwell until it lets the name "
                 "go.",
                 qPrintable(name_), qPrintable(whoseReports_));
}

void OwnedBusName::refused(const QDBusError& error) {
    qWarning("The session bus refused us the name %s (%s): the active application is not tracked.", qPrintable(name_),
             qPrintable(error.name()));
}

} // namespace tarnwell
