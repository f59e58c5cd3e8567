/*
 * Hands out timers whose state lives in a shared Scheduled record. The provider keeps every record
 * in timers_, and the returned ManualTimer holds the same record. Firing goes through fireWhere,
 * which runs the actions of the valid records that a predicate selects. Invalidating or destroying
 * the timer marks its record invalid, so later firings skip it.
 */
#include "tests/support/ManualTimerProvider.h"

#include <algorithm>

namespace tarnwell::testing {

namespace {

class ManualTimer final : public TimerProtocol {
public:
    explicit ManualTimer(std::shared_ptr<ManualTimerProvider::Scheduled> scheduled)
        : scheduled_(std::move(scheduled)) {}
    // Destroying the timer invalidates it, so a dropped timer never fires again.
    ~ManualTimer() override { invalidate(); }

    // The action goes with the timer, as a real timer's would: what it holds must not outlive the timer.
    void invalidate() override {
        scheduled_->valid = false;
        // Clearing the action releases what it captured as soon as the timer goes, though the
        // provider keeps the record.
        scheduled_->action = nullptr;
    }
    bool isValid() const override { return scheduled_->valid; }

private:
    std::shared_ptr<ManualTimerProvider::Scheduled> scheduled_;
};

} // namespace

std::unique_ptr<TimerProtocol> ManualTimerProvider::scheduledTimer(double intervalSeconds, bool repeats,
                                                                   std::function<void()> action) {
    auto scheduled = std::make_shared<Scheduled>(Scheduled{intervalSeconds, repeats, std::move(action)});
    timers_.push_back(scheduled);
    return std::make_unique<ManualTimer>(scheduled);
}

std::size_t ManualTimerProvider::validCount() const {
    return std::ranges::count_if(timers_, [](const auto& timer) { return timer->valid; });
}

void ManualTimerProvider::fireAll() {
    fireWhere([](const Scheduled&) { return true; });
}

void ManualTimerProvider::fireEvery(double intervalSeconds) {
    fireWhere([intervalSeconds](const Scheduled& timer) { return timer.intervalSeconds == intervalSeconds; });
}

void ManualTimerProvider::fireWhere(const std::function<bool(const Scheduled&)>& selected) {
    const auto timers = timers_; // an action may schedule new timers
    for (const auto& timer : timers) {
        if (!timer->valid || !selected(*timer))
            continue;
        // A one-shot timer is marked invalid before its action runs, so an action that fires
        // timers again does not rerun it.
        if (!timer->repeats)
            timer->valid = false;
        // The action is copied before it runs because it may invalidate its own timer, which nulls
        // timer->action while the call is under way.
        const auto action = timer->action;
        action();
    }
}

} // namespace tarnwell::testing
