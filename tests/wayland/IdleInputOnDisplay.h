#pragma once

#include "platform/wayland/WaylandIdleInput.h"

namespace tarnwell::testing {

// The idle input of the compositor of WAYLAND_DISPLAY over a connection of its own, as a desktop makes it; without a
// compositor the idle time is 0 and every monitor is refused.
class IdleInputOnDisplay {
public:
    explicit IdleInputOnDisplay(Clock clock = systemNow,
                                std::chrono::milliseconds inputWindow = WaylandIdleEventSource::defaultInputWindow)
        : connection_(WaylandConnection::open()), input_(connection_.get(), std::move(clock), inputWindow) {}

    EventSourceProtocol& source() { return input_.eventSource(); }
    EventTrackerProtocol& tracker() { return input_.eventTracker(); }

private:
    std::unique_ptr<WaylandConnection> connection_;
    WaylandIdleInput input_;
};

} // namespace tarnwell::testing
