#pragma once

#include "tests/platform/BusPeer.h"

#include <QObject>

#include <chrono>
#include <map>
#include <set>

namespace tarnwell::testing {

// Mutter's core idle monitor (org.gnome.Mutter.IdleMonitor at /org/gnome/Mutter/IdleMonitor/Core) on a bus
// connection of its own that owns its name, behaving as Mutter 43's: an idle watch fires each time the idle time
// reaches its interval, a user-active watch fires at the next input and is gone, and each firing is a WatchFired
// signal to the whole bus. The test moves the idle time and makes input.
class FakeMutterIdleMonitor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")

public:
    // The watches set now, by id: an idle watch's interval in milliseconds, 0 for a user-active watch.
    std::map<uint, qulonglong> watches;

    FakeMutterIdleMonitor();

    // The user has been away this long: each idle watch whose interval that reaches fires, once per absence.
    void idleFor(std::chrono::milliseconds idleTime);
    // Input: the idle time is back to 0 and the user-active watches fire and go.
    void input();
    // Fires the watch now, as Mutter fires an idle watch set while the user has been away longer than its interval.
    void fire(uint id);
    // Returns once this monitor has handled every call that `client` sent it before: a call made now on the same
    // connection is answered after them.
    static bool handledCallsFrom(const QDBusConnection& client);

public slots:
    qulonglong GetIdletime() const;
    uint AddIdleWatch(qulonglong interval);
    uint AddUserActiveWatch();
    void RemoveWatch(uint id);

private:
    BusPeer peer_;
    qulonglong idleTime_ = 0;
    std::set<uint> firedInThisAbsence_;
    uint nextId_ = 1;
};

} // namespace tarnwell::testing
