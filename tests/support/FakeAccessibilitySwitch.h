#pragma once

// QCoro's headers first: they keep <coroutine> from moc, which cannot parse it, and Gate.h includes it too.
#include "tracking/services/AccessibilitySwitchProtocol.h"

#include "tests/support/Gate.h"

namespace tarnwell::testing {

// The session's accessibility as a value the test sets: a switch that is taken turns it on, a session without an
// accessibility bus answers nothing and refuses every switch. Answers wait at the gate while the test holds it
// closed.
class FakeAccessibilitySwitch final : public AccessibilitySwitchProtocol {
public:
    // Whether accessibility is on; none for a session without an accessibility bus.
    std::optional<bool> state = false;
    int readCalls = 0;
    int switchOnCalls = 0;
    Gate* gate = nullptr;

    // Answers the state at the time of the call, as the bus would, even when the answer is held at the gate.
    QCoro::Task<std::optional<bool>> isOn() override {
        ++readCalls;
        const std::optional<bool> answer = state;
        if (gate)
            co_await gate->passed();
        co_return answer;
    }

    QCoro::Task<bool> switchOn() override {
        ++switchOnCalls;
        if (gate)
            co_await gate->passed();
        if (!state)
            co_return false;
        state = true;
        co_return true;
    }
};

} // namespace tarnwell::testing
