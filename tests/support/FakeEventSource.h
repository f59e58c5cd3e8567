#pragma once

#include "tracking/services/EventSourceProtocol.h"

namespace tarnwell::testing {

// An input system whose idle time the test sets. Only the question about any input as the hardware sees it gets
// that answer; any other question gets 0, so asking the wrong one shows up as a user who never leaves.
class FakeEventSource final : public EventSourceProtocol {
public:
    double idleSeconds = 0;

    double secondsSinceLastEventType(EventSourceState state, EventType eventType) const override {
        return state == EventSourceState::hidSystemState && eventType == anyInputEventType ? idleSeconds : 0;
    }
};

} // namespace tarnwell::testing
