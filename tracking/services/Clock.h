#pragma once

#include <QDateTime>

#include <functional>

namespace tarnwell {

// The current time. Wall-clock on purpose: a monotonic clock stands still while the machine sleeps, and the idle
// rules exist to notice exactly such gaps.
using Clock = std::function<QDateTime()>;

inline QDateTime systemNow() {
    return QDateTime::currentDateTimeUtc();
}

} // namespace tarnwell
