#pragma once

#include "tracking/services/EventSourceProtocol.h"

namespace tarnwell {

// Answers how long the user has given no input at all.
class IdleTimeTracker {
public:
    explicit IdleTimeTracker(const EventSourceProtocol& eventSource) : eventSource_(eventSource) {}

    double secondsSinceLastInput() const;

private:
    const EventSourceProtocol& eventSource_;
};

} // namespace tarnwell
