#pragma once

#include <QString>

namespace tarnwell {

// A duration in seconds as whole hours and minutes, "25h 1m": fractions dropped toward zero, hours never turned into
// days. "---" for a value that is not finite or does not fit 64-bit seconds.
QString hoursMinutesText(double seconds);

} // namespace tarnwell
