#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace tarnwell::testing {

// Returns once the bus daemon has handled everything sent before on the connection: the daemon answers a client's
// calls in order, after routing what that client sent earlier. The call goes to the daemon, another process.
inline void roundTrip(const QDBusConnection& bus) {
    bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

// Another client of the test's private session bus, on a connection of its own: a stand-in for a system service or
// a program, or an impostor that sends their signals.
class BusPeer {
public:
    explicit BusPeer(const QString& connectionName)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}
    ~BusPeer() { QDBusConnection::disconnectFromBus(bus_.name()); }
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    QDBusConnection& bus() { return bus_; }

    // Sends the signal and returns once the daemon has routed it.
    void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments) {
        auto signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        bus_.send(signal);
        roundTrip(bus_);
    }

private:
    QDBusConnection bus_;
};

} // namespace tarnwell::testing
