#include "tests/e2e/HungKeyring.h"

#include "tests/e2e/TiedProcess.h"

#include <QDBusError>

namespace tarnwell::testing {

namespace {

const QString connectionName = QStringLiteral("hung-keyring");

} // namespace

HungKeyring::HungKeyring() : error_(start()) {}

HungKeyring::~HungKeyring() {
    QDBusConnection::disconnectFromBus(connectionName);
    stop(daemon_);
}

QString HungKeyring::start() {
    if (!runtime_.isValid() || !config_.isValid())
        return QStringLiteral("cannot make the folders");
    startTiedToTest(daemon_, QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                    QProcess::SeparateChannels);
    while (!daemon_.canReadLine())
        if (!daemon_.waitForReadyRead(30000))
            return QStringLiteral("dbus-daemon told no address: ") + daemon_.errorString();
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName);
    if (!bus.isConnected())
        return QStringLiteral("cannot connect to the keyring's bus: ") + bus.lastError().message();
    if (!bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets")))
        return QStringLiteral("cannot take the Secret Service's name: ") + bus.lastError().message();
    return {};
}

QProcessEnvironment HungKeyring::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    return environment;
}

QString HungKeyring::introspect(const QString&) const {
    return {};
}

bool HungKeyring::handleMessage(const QDBusMessage&, const QDBusConnection&) {
    // Taken and never answered: the caller waits for its own time-out.
    ++calls_;
    return true;
}

} // namespace tarnwell::testing
