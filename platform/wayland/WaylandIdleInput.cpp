#include "platform/wayland/WaylandIdleInput.h"

namespace tarnwell {

WaylandIdleInput::WaylandIdleInput(WaylandConnection* connection, Clock clock, std::chrono::milliseconds inputWindow)
    : notifier_(connection ? WaylandIdleNotifier::create(*connection) : nullptr),
      eventSource_(notifier_.get(), std::move(clock), inputWindow), eventTracker_(notifier_.get()) {}

} // namespace tarnwell
