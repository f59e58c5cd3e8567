/*
 * Monitors are kept in a map keyed by a token that only rises, so walking the map visits them in
 * the order they were installed. wantedEvents joins their masks, and both delivery paths hand the
 * whole map to callObservers with a filter that picks the monitors to call and a call that runs
 * their handlers.
 */
#include "platform/linux/MonitorRegistry.h"

#include "tracking/services/ObserverList.h"

namespace tarnwell {
namespace {

// The first event of the mask in the order of the flags; none for an empty mask.
std::optional<EventMaskFlag> firstEventOf(EventMask mask) {
    // The order of this list decides which event a monitor hears. For example, mask & kinds =
    // keyDown|scrollWheel yields keyDown.
    for (const EventMaskFlag event : {EventMaskFlag::mouseMoved, EventMaskFlag::keyDown, EventMaskFlag::beginGesture,
                                      EventMaskFlag::scrollWheel, EventMaskFlag::changeMode})
        if (mask.testFlag(event))
            return event;
    return std::nullopt;
}

} // namespace

MonitorToken MonitorRegistry::add(EventMask mask, Handler handler) {
    // Tokens start at 1 and only grow, so a removed token is never handed out again, and the map's
    // key order is the install order.
    const MonitorToken token = nextToken_++;
    monitors_.emplace(token, Monitor{mask, std::move(handler)});
    return token;
}

bool MonitorRegistry::remove(MonitorToken token) {
    return monitors_.erase(token) > 0;
}

EventMask MonitorRegistry::wantedEvents() const {
    // An empty registry yields an empty mask, which tells the tracker to listen to nothing.
    EventMask wanted;
    for (const auto& [token, monitor] : monitors_)
        wanted |= monitor.mask;
    return wanted;
}

void MonitorRegistry::deliver(EventMaskFlag event) const {
    callObservers(
        monitors_, [event](const Monitor& monitor) { return monitor.mask.testFlag(event); },
        [event](const Monitor& monitor) { monitor.handler(event); });
}

void MonitorRegistry::deliverInputOfUnknownKind(EventMask kinds) const {
    // The filter and the call both compute firstEventOf of the same masks, and the filter passes
    // only monitors for which it has a value, so the dereference in the call always finds one.
    callObservers(
        monitors_, [kinds](const Monitor& monitor) { return firstEventOf(monitor.mask & kinds).has_value(); },
        [kinds](const Monitor& monitor) { monitor.handler(*firstEventOf(monitor.mask & kinds)); });
}

} // namespace tarnwell
