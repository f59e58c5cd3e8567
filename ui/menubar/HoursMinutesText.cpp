#include "ui/menubar/HoursMinutesText.h"

#include <cmath>

namespace tarnwell {

QString hoursMinutesText(double seconds) {
    // 2^63 is exact as a double; anything truncated to at least it, or below -2^63, would overflow the conversion.
    constexpr double int64Limit = 9223372036854775808.0;
    const double whole = std::trunc(seconds);
    if (!std::isfinite(whole) || whole >= int64Limit || whole < -int64Limit)
        return QStringLiteral("---");
    const auto s = static_cast<qint64>(whole);
    // Division and remainder both drop the fraction toward zero, so a negative duration reads "-1h -1m".
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number(s % 3600 / 60) + u'm';
}

} // namespace tarnwell
