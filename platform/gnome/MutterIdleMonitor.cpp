#include "platform/gnome/MutterIdleMonitor.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>

namespace tarnwell {

namespace {

const QString monitorService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString monitorPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString monitorInterface = QStringLiteral("org.gnome.Mutter.IdleMonitor");

QDBusMessage monitorCall(const QString& method) {
    return QDBusMessage::createMethodCall(monitorService, monitorPath, monitorInterface, method);
}

} // namespace

MutterIdleMonitor::MutterIdleMonitor(QDBusConnection sessionBus, QObject* parent)
    : QObject(parent), bus_(std::move(sessionBus)) {
    // Naming the service makes Qt D-Bus take the signal only from the unique name that owns it.
    bus_.connect(monitorService, monitorPath, monitorInterface, QStringLiteral("WatchFired"), this,
                 SLOT(watchFired(uint)));
}

MutterIdleMonitor::~MutterIdleMonitor() {
    for (const auto& [key, watch] : watches_)
        if (watch.id)
            bus_.send(monitorCall(QStringLiteral("RemoveWatch")) << *watch.id);
}

MutterIdleMonitor::WatchKey MutterIdleMonitor::addIdleWatch(std::chrono::milliseconds interval,
                                                            std::function<void()> fired) {
    return addWatch(monitorCall(QStringLiteral("AddIdleWatch")) << qulonglong(interval.count()),
                    {std::move(fired), false, {}});
}

MutterIdleMonitor::WatchKey MutterIdleMonitor::addUserActiveWatch(std::function<void()> fired) {
    return addWatch(monitorCall(QStringLiteral("AddUserActiveWatch")), {std::move(fired), true, {}});
}

void MutterIdleMonitor::removeWatch(WatchKey key) {
    const auto watch = watches_.find(key);
    if (watch == watches_.end())
        return;
    if (watch->second.id)
        bus_.send(monitorCall(QStringLiteral("RemoveWatch")) << *watch->second.id);
    // A watch Mutter has not named yet is removed when its name arrives (watchAdded finds no key).
    watches_.erase(watch);
}

void MutterIdleMonitor::getIdletime(std::function<void(std::optional<std::chrono::milliseconds>)> answered) {
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(monitorCall(QStringLiteral("GetIdletime"))), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [answered = std::move(answered)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<qulonglong> reply = *call;
                if (reply.isError())
                    answered(std::nullopt);
                else
                    answered(std::chrono::milliseconds(reply.value()));
            });
}

MutterIdleMonitor::WatchKey MutterIdleMonitor::addWatch(QDBusMessage call, Watch watch) {
    const WatchKey key = nextKey_++;
    watches_.emplace(key, std::move(watch));
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        watchAdded(key, reply.isError() ? std::nullopt : std::optional(reply.value()));
    });
    return key;
}

void MutterIdleMonitor::watchAdded(WatchKey key, std::optional<uint> id) {
    const auto watch = watches_.find(key);
    if (watch == watches_.end()) {
        if (id)
            bus_.send(monitorCall(QStringLiteral("RemoveWatch")) << *id);
        return;
    }
    if (!id) {
        // Without Mutter the watch never fires; forgetting it keeps the table small.
        watches_.erase(watch);
        return;
    }
    watch->second.id = id;
}

// Mutter answers a watch's request before the watch can fire, so every fired id of ours is known by then.
void MutterIdleMonitor::watchFired(uint id) {
    const auto watch = std::ranges::find_if(watches_, [id](const auto& entry) { return entry.second.id == id; });
    if (watch == watches_.end())
        return;
    // The handler may add or remove watches, so it runs on a copy, after a watch that fires once is gone.
    const std::function<void()> fired = watch->second.fired;
    if (watch->second.firesOnce)
        watches_.erase(watch);
    fired();
}

} // namespace tarnwell
