#pragma once

#include "platform/wayland/WaylandIdleEventSource.h"
#include "platform/wayland/WaylandIdleEventTracker.h"

namespace tarnwell {

// The user's input in a Wayland session, from the compositor's idle notifications through one notifier on the
// desktop's connection: the idle time and the global input monitors. Without a connection, or a compositor without an
// idle protocol, the idle time is 0 and every monitor is refused. The connection must outlive this object. Main
// thread.
class WaylandIdleInput final {
public:
    explicit WaylandIdleInput(WaylandConnection* connection, Clock clock = systemNow,
                              std::chrono::milliseconds inputWindow = WaylandIdleEventSource::defaultInputWindow);

    EventSourceProtocol& eventSource() { return eventSource_; }
    EventTrackerProtocol& eventTracker() { return eventTracker_; }

private:
    // Made before and destroyed after the two that use it.
    std::unique_ptr<WaylandIdleNotifier> notifier_;
    WaylandIdleEventSource eventSource_;
    WaylandIdleEventTracker eventTracker_;
};

} // namespace tarnwell
