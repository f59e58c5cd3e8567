#pragma once

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace tarnwell {

// A client of Mutter's idle monitor on the session bus: the core monitor, which counts the input of every device of
// the session. Every call is asynchronous; answers and fired watches come back on the main thread. A watch fires
// only for a WatchFired signal from the unique name that owns the monitor's bus name, and only for our own watches.
class MutterIdleMonitor final : public QObject {
    Q_OBJECT

public:
    // Our name for a watch, valid from the moment it is asked for, before Mutter has named it.
    using WatchKey = quint64;

    explicit MutterIdleMonitor(QDBusConnection sessionBus, QObject* parent = nullptr);
    // Removes the watches Mutter has named; those it has not named yet go when our connection closes.
    ~MutterIdleMonitor() override;

    // Calls `fired` each time the idle time reaches `interval`, until the watch is removed.
    WatchKey addIdleWatch(std::chrono::milliseconds interval, std::function<void()> fired);
    // Calls `fired` once, at the next input; the watch is gone after that.
    WatchKey addUserActiveWatch(std::function<void()> fired);
    // No call after this, even if the watch has already fired in Mutter and its signal is on the way.
    void removeWatch(WatchKey key);
    // Gives the idle time to `answered`, or nothing when the monitor does not answer (no Mutter on the bus).
    void getIdletime(std::function<void(std::optional<std::chrono::milliseconds>)> answered);

private slots:
    void watchFired(uint id);

private:
    struct Watch {
        std::function<void()> fired;
        bool firesOnce = false;
        std::optional<uint> id; // Mutter's, once its answer is in
    };

    WatchKey addWatch(QDBusMessage call, Watch watch);
    void watchAdded(WatchKey key, std::optional<uint> id);

    QDBusConnection bus_;
    std::map<WatchKey, Watch> watches_;
    WatchKey nextKey_ = 1;
};

} // namespace tarnwell
