#pragma once

#include "platform/dbus/LogindDelayInhibitor.h"

#include <QDBusConnection>
#include <QObject>

namespace tarnwell {

// Turns logind's announcement that the machine is about to shut down (or reboot) into a quit request. It holds a
// shutdown delay inhibitor from its creation until it is destroyed, with the program at its end, so logind waits for
// the final upload (within its delay, 5 s by default) before it stops the session. Main thread; one per process.
class LogindShutdownMonitor final : public QObject {
    Q_OBJECT

public:
    // `systemBus` is the connection that reaches logind: the system bus in production.
    explicit LogindShutdownMonitor(QDBusConnection systemBus, QObject* parent = nullptr);

signals:
    // logind began a shutdown; the inhibitor stays held.
    void shutdownStarting();

private slots:
    void prepareForShutdown(bool starting);

private:
    LogindDelayInhibitor inhibitor_;
};

} // namespace tarnwell
