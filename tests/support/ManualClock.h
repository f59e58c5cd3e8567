#pragma once

#include "tracking/services/Clock.h"

#include <cmath>

namespace tarnwell::testing {

// A clock that moves only when a test moves it.
class ManualClock {
public:
    explicit ManualClock(QDateTime start = QDateTime::fromString("2024-03-05T13:00:00Z", Qt::ISODate))
        : now_(std::move(start)) {}

    QDateTime now() const { return now_; }
    // Rounded to the nearest millisecond, the clock's resolution: 60.001 s moves it by 60001 ms, not 60000.
    void advance(double seconds) { now_ = now_.addMSecs(std::llround(seconds * 1000)); }
    void set(QDateTime time) { now_ = std::move(time); }
    Clock clock() const {
        return [this] { return now_; };
    }

private:
    QDateTime now_;
};

} // namespace tarnwell::testing
