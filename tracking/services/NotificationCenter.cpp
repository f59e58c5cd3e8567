#include "tracking/services/NotificationCenter.h"

#include "tracking/services/MainThread.h"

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
    // Observers may add or remove observers while they run: walk a list of tokens, and look each one up again.
    std::vector<ObserverToken> tokens;
    for (const auto& [token, observer] : observers_)
        if (observer.name == notification.name)
            tokens.push_back(token);
    for (const ObserverToken token : tokens) {
        const auto observer = observers_.find(token);
        if (observer != observers_.end()) {
            const auto handler = observer->second.handler; // survives its own removal while it runs
            handler(notification);
        }
    }
}

} // namespace tarnwell
