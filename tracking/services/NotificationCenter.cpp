#include "tracking/services/NotificationCenter.h"

#include "tracking/services/MainThread.h"
#include "tracking/services/ObserverList.h"

#include <QCoreApplication>
#include <QThread>

#include <vector>

namespace tarnwell {

NotificationCenter& NotificationCenter::workspace() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::~NotificationCenter() {
    // A handler's captures may remove their own observer while they are destroyed: let them find an empty map.
    const auto observers = std::move(observers_);
    observers_.clear();
}

ObserverToken NotificationCenter::addObserver(const QString& name, std::function<void(const Notification&)> handler) {
    const ObserverToken token = nextToken_++;
    observers_.emplace(token, Observer{name, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token) {
    observers_.erase(token);
}

void NotificationCenter::post(const Notification& notification) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        deliver(notification);
    else
        postToMainThread([this, notification] { deliver(notification); });
}

void NotificationCenter::deliver(const Notification& notification) {
    callObservers(
        observers_, [&](const Observer& observer) { return observer.name == notification.name; },
        [&](const Observer& observer) { observer.handler(notification); });
}

} // namespace tarnwell
