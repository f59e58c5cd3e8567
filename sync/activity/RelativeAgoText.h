#pragma once

#include <QString>

namespace tarnwell {

// "just now", "n sec ago", "n min ago", "n hr ago", "n day(s) ago" for an age in seconds; fractions are cut off,
// and anything below 10 seconds, also a negative age, is "just now".
QString relativeAgoText(double seconds);

} // namespace tarnwell
