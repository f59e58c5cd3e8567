#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace tarnwell::testing {

// A point where a fake's asynchronous work waits until the test opens it, so a test can act while that work is
// under way. Opening resumes every waiter at once, inside open(); once open it stays open. The test opens every
// gate it closed something behind, or the waiting work never ends.
class Gate {
public:
    // Awaited as `co_await gate.passed();`: the awaiter holds only a pointer, so it is safe as a temporary there.
    struct Passage {
        Gate* gate;

        bool await_ready() const noexcept { return gate->isOpen_; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->waiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    bool isOpen() const { return isOpen_; }
    Passage passed() { return {this}; }
    void open() {
        isOpen_ = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters_, {}))
            waiter.resume();
    }

private:
    bool isOpen_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace tarnwell::testing
