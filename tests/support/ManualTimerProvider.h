#pragma once

#include "tracking/services/TimerProviderProtocol.h"

#include <vector>

namespace tarnwell::testing {

// Timers that fire only when a test says so.
class ManualTimerProvider final : public TimerProviderProtocol {
public:
    struct Scheduled {
        double intervalSeconds;
        bool repeats;
        std::function<void()> action;
        bool valid = true;
    };

    std::unique_ptr<TimerProtocol> scheduledTimer(double intervalSeconds, bool repeats,
                                                  std::function<void()> action) override;

    // Every timer ever scheduled, oldest first; invalidated ones stay with `valid` false and without their action.
    const std::vector<std::shared_ptr<Scheduled>>& timers() const { return timers_; }
    std::size_t validCount() const;
    // Fires every valid timer once; a one-shot timer becomes invalid.
    void fireAll();
    // Fires once every valid timer scheduled with this interval, such as all the polls of one kind.
    void fireEvery(double intervalSeconds);

private:
    void fireWhere(const std::function<bool(const Scheduled&)>& selected);

    std::vector<std::shared_ptr<Scheduled>> timers_;
};

} // namespace tarnwell::testing
