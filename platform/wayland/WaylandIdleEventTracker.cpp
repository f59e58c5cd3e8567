#include "platform/wayland/WaylandIdleEventTracker.h"

#include "tracking/services/ObserverList.h"

#include <QtGlobal>

#include <array>

namespace tarnwell {
namespace {

// The kinds of input a report of input may stand for, in the order a monitor is told of one.
constexpr std::array inputKinds{EventMaskFlag::mouseMoved, EventMaskFlag::keyDown, EventMaskFlag::scrollWheel,
                                EventMaskFlag::beginGesture};

std::optional<EventMaskFlag> reportedKind(EventMask mask) {
    for (const EventMaskFlag kind : inputKinds)
        if (mask.testFlag(kind))
            return kind;
    return std::nullopt;
}

} // namespace

WaylandIdleEventTracker::WaylandIdleEventTracker() : connection_(WaylandConnection::open()) {
    if (connection_)
        notifier_ = WaylandIdleNotifier::create(*connection_);
    if (!notifier_) {
        qInfo("No Wayland compositor with an idle protocol: global input monitors are not available.");
        connection_.reset();
    }
}

std::optional<MonitorToken>
WaylandIdleEventTracker::addGlobalMonitorForEvents(EventMask mask, std::function<void(EventMaskFlag)> handler) {
    if (!notifier_)
        return std::nullopt;
    const MonitorToken token = nextToken_++;
    monitors_.emplace(token, Monitor{mask, std::move(handler)});
    // With no timeout the notification is idle at once, so the very next input resumes it.
    if (!notification_)
        notification_ =
            notifier_->notify(std::chrono::milliseconds(0), {.idled = [] {}, .resumed = [this] { deliverInput(); }});
    return token;
}

void WaylandIdleEventTracker::removeMonitor(MonitorToken token) {
    if (monitors_.erase(token) > 0 && monitors_.empty())
        notification_.reset();
}

void WaylandIdleEventTracker::deliverInput() {
    callObservers(
        monitors_, [](const Monitor& monitor) { return reportedKind(monitor.mask).has_value(); },
        [](const Monitor& monitor) { monitor.handler(*reportedKind(monitor.mask)); });
}

} // namespace tarnwell
