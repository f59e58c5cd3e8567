#pragma once

#include "tracking/services/TimerProviderProtocol.h"

namespace tarnwell {

// Timers of the Qt event loop. Coarse timers, so that the periodic polls of an idle tray application can be
// batched with other wake-ups.
class QtTimerProvider final : public TimerProviderProtocol {
public:
    std::unique_ptr<TimerProtocol> scheduledTimer(double intervalSeconds, bool repeats,
                                                  std::function<void()> action) override;
};

} // namespace tarnwell
