#include "platform/gnome/MutterEventTracker.h"

#include "tracking/services/ObserverList.h"

namespace tarnwell {

namespace {

// The event a monitor hears for input of unknown kind: the first of its mask, in the order of the mask's flags.
std::optional<EventMaskFlag> firstEventOf(EventMask mask) {
    for (const EventMaskFlag event : {EventMaskFlag::mouseMoved, EventMaskFlag::keyDown, EventMaskFlag::beginGesture,
                                      EventMaskFlag::scrollWheel, EventMaskFlag::changeMode})
        if (mask.testFlag(event))
            return event;
    return std::nullopt;
}

} // namespace

MutterEventTracker::MutterEventTracker(QDBusConnection sessionBus) : monitor_(std::move(sessionBus)) {}

std::optional<MonitorToken> MutterEventTracker::addGlobalMonitorForEvents(EventMask mask,
                                                                          std::function<void(EventMaskFlag)> handler) {
    const MonitorToken token = nextToken_++;
    monitors_.emplace(token, Monitor{mask, std::move(handler)});
    armWatch();
    return token;
}

void MutterEventTracker::removeMonitor(MonitorToken token) {
    monitors_.erase(token);
    if (monitors_.empty() && userActiveWatch_) {
        monitor_.removeWatch(*userActiveWatch_);
        userActiveWatch_.reset();
    }
}

void MutterEventTracker::armWatch() {
    if (!userActiveWatch_ && !monitors_.empty())
        userActiveWatch_ = monitor_.addUserActiveWatch([this] { userActive(); });
}

void MutterEventTracker::userActive() {
    userActiveWatch_.reset();
    callObservers(
        monitors_, [](const Monitor& monitor) { return firstEventOf(monitor.mask).has_value(); },
        [](const Monitor& monitor) { monitor.handler(*firstEventOf(monitor.mask)); });
    armWatch();
}

} // namespace tarnwell
