#include "platform/dbus/AccessibilitySwitch.h"

#include "platform/atspi/AccessibilityBus.h"

#include <QCoroDBusPendingCall>
#include <QCoroTimer>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace tarnwell {

namespace {

// Named apart from the other adapters' constants, since unity builds compile them in one file.
const QString launcherProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString isEnabledProperty = QStringLiteral("IsEnabled");

// The coroutines take the connection by value, so a reply that comes after the switch is gone touches nothing of
// it.
QCoro::Task<QDBusMessage> callLauncher(QDBusConnection bus, QDBusMessage message) {
    // The launcher is started on demand by the bus when it is installed but not yet running.
    QDBusPendingCall pending = bus.asyncCall(message);
    co_return co_await pending;
}

QCoro::Task<std::optional<bool>> readIsEnabled(QDBusConnection bus) {
    QDBusMessage get = QDBusMessage::createMethodCall(AccessibilityBus::launcherService, AccessibilityBus::launcherPath,
                                                      launcherProperties, QStringLiteral("Get"));
    get << statusInterface << isEnabledProperty;
    QCoro::Task<QDBusMessage> calling = callLauncher(std::move(bus), std::move(get));
    const QDBusMessage reply = co_await std::move(calling);
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return value.toBool();
}

QCoro::Task<bool> writeIsEnabled(QDBusConnection bus, std::chrono::milliseconds settleTime) {
    QDBusMessage set = QDBusMessage::createMethodCall(AccessibilityBus::launcherService, AccessibilityBus::launcherPath,
                                                      launcherProperties, QStringLiteral("Set"));
    set << statusInterface << isEnabledProperty << QVariant::fromValue(QDBusVariant(true));
    QCoro::Task<QDBusMessage> calling = callLauncher(bus, std::move(set));
    const QDBusMessage reply = co_await std::move(calling);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("Accessibility could not be switched on: %s", qPrintable(reply.errorName()));
        co_return false;
    }
    // The launcher accepts the write before its settings store has saved it, and turns the switch back off when the
    // store fails (GNOME's dconf cannot commit): only the switch read back after a moment tells that it took.
    co_await QCoro::sleepFor(settleTime);
    QCoro::Task<std::optional<bool>> reading = readIsEnabled(std::move(bus));
    const std::optional<bool> isOn = co_await std::move(reading);
    if (isOn == true)
        co_return true;
    qWarning("Accessibility did not stay switched on: the session could not save the setting.");
    co_return false;
}

} // namespace

AccessibilitySwitch::AccessibilitySwitch(QDBusConnection sessionBus, std::chrono::milliseconds settleTime)
    : bus_(std::move(sessionBus)), settleTime_(settleTime) {}

QCoro::Task<std::optional<bool>> AccessibilitySwitch::isOn() {
    return readIsEnabled(bus_);
}

QCoro::Task<bool> AccessibilitySwitch::switchOn() {
    return writeIsEnabled(bus_, settleTime_);
}

} // namespace tarnwell
