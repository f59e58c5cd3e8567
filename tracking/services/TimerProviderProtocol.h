#pragma once

#include <functional>
#include <memory>

namespace tarnwell {

// A scheduled timer. Destroying it invalidates it too.
class TimerProtocol {
public:
    virtual ~TimerProtocol() = default;

    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

// Makes timers on the main thread's event loop. The first firing comes one full interval after scheduling.
class TimerProviderProtocol {
public:
    virtual ~TimerProviderProtocol() = default;

    virtual std::unique_ptr<TimerProtocol> scheduledTimer(double intervalSeconds, bool repeats,
                                                          std::function<void()> action) = 0;
};

} // namespace tarnwell
