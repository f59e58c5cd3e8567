/*
 * Fakes Mutter's idle monitor. watches maps each id to an interval, where 0 marks a user-active
 * watch. idleFor fires each idle watch whose interval has been reached, once per absence. input()
 * ends the absence and fires, then removes, the user-active watches. Each firing is sent as
 * WatchFired from the peer's connection.
 */
#include "tests/desktops/FakeMutterIdleMonitor.h"

#include <QDBusPendingCall>
#include <QTest>

namespace tarnwell::testing {

FakeMutterIdleMonitor::FakeMutterIdleMonitor() : peer_(QStringLiteral("fake-mutter")) {
    peer_.bus().registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), this,
                               QDBusConnection::ExportAllSlots);
    peer_.bus().registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor"));
}

void FakeMutterIdleMonitor::idleFor(std::chrono::milliseconds idleTime) {
    idleTime_ = qulonglong(idleTime.count());
    // Loops over a copy because fire() may erase from watches. With {1: 5000, 2: 0},
    // idleFor(6000ms) fires 1, a later idleFor(7000ms) does not fire it again, and 2 is skipped.
    const auto current = watches;
    for (const auto& [id, interval] : current)
        if (interval > 0 && interval <= idleTime_ && !firedInThisAbsence_.contains(id))
            fire(id);
}

void FakeMutterIdleMonitor::input() {
    idleTime_ = 0;
    firedInThisAbsence_.clear();
    const auto current = watches;
    for (const auto& [id, interval] : current)
        if (interval == 0)
            fire(id);
}

void FakeMutterIdleMonitor::fire(uint id) {
    // User-active watches fire once and are removed. Idle watches stay but are marked until the
    // next input().
    if (watches.at(id) == 0)
        watches.erase(id);
    else
        firedInThisAbsence_.insert(id);
    peer_.emitSignal(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                     QStringLiteral("WatchFired"), {id});
}

bool FakeMutterIdleMonitor::handledCallsFrom(const QDBusConnection& client) {
    // The probe goes out after the client's earlier messages on the same connection, so its reply
    // arriving shows those calls were handled. Gives false after 5000 ms.
    const QDBusPendingCall probe = client.asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime")));
    return QTest::qWaitFor([&] { return probe.isFinished(); }, 5000);
}

qulonglong FakeMutterIdleMonitor::GetIdletime() const {
    return idleTime_;
}

uint FakeMutterIdleMonitor::AddIdleWatch(qulonglong interval) {
    // Idle and user-active watches draw ids from the same counter.
    watches.emplace(nextId_, interval);
    return nextId_++;
}

uint FakeMutterIdleMonitor::AddUserActiveWatch() {
    watches.emplace(nextId_, 0);
    return nextId_++;
}

void FakeMutterIdleMonitor::RemoveWatch(uint id) {
    watches.erase(id);
}

} // namespace tarnwell::testing
