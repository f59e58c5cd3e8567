#pragma once

#include <QDBusConnection>
#include <QString>

#include <chrono>

namespace tarnwell::AccessibilityBus {

// The session bus's launcher of the accessibility bus: it hands out the bus's address, and keeps the switch that
// asks toolkits to join it.
inline const QString launcherService = QStringLiteral("org.a11y.Bus");
inline const QString launcherPath = QStringLiteral("/org/a11y/bus");

// The address of the session's accessibility bus: AT_SPI_BUS_ADDRESS when it is set, otherwise what the session
// bus's org.a11y.Bus launcher hands out (which starts the bus if needed); empty when there is none. Blocks for at
// most `timeout`; call it from a thread that the launcher does not depend on (never the main thread of a program
// under way).
QString address(std::chrono::milliseconds timeout);

// The process-wide connection to the accessibility bus that browser queries share, made on first use and made
// again after the bus went away; a connection that is not connected when there is no bus. Any thread; blocks like
// address().
QDBusConnection sharedConnection(std::chrono::milliseconds timeout);

} // namespace tarnwell::AccessibilityBus
