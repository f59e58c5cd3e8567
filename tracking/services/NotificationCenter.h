#pragma once

#include "tracking/services/DistributedNotificationObserving.h"

#include <map>

namespace tarnwell {

// An in-process notification centre with block observers. Posting on the main thread calls the observers of the
// name at once, in the order they were added; posting from another thread hands the delivery to the main thread.
// An observer removed while a notification is being delivered is not called any more.
class NotificationCenter final : public DistributedNotificationObserving {
public:
    // The centre that carries the workspace's notifications.
    static NotificationCenter& workspace();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;
    ~NotificationCenter() override;

    ObserverToken addObserver(const QString& name, std::function<void(const Notification&)> handler) override;
    void removeObserver(ObserverToken token) override;
    void post(const Notification& notification);

private:
    void deliver(const Notification& notification);

    struct Observer {
        QString name;
        std::function<void(const Notification&)> handler;
    };
    std::map<ObserverToken, Observer> observers_;
    ObserverToken nextToken_ = 1;
};

} // namespace tarnwell
