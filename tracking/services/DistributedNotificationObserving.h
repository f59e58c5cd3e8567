#pragma once

#include "tracking/services/Notification.h"

#include <cstdint>
#include <functional>

namespace tarnwell {

using ObserverToken = std::uint64_t;

// Notifications that other applications post (the music players' playback changes). Handlers are called on the
// main thread as soon as a notification arrives.
class DistributedNotificationObserving {
public:
    virtual ~DistributedNotificationObserving() = default;

    virtual ObserverToken addObserver(const QString& name, std::function<void(const Notification&)> handler) = 0;
    virtual void removeObserver(ObserverToken token) = 0;
};

} // namespace tarnwell
