/*
 * Formats an age in seconds as short English text, using the largest unit that fits and dropping
 * fractions.
 */
#include "sync/activity/RelativeAgoText.h"

namespace tarnwell {

QString relativeAgoText(double seconds) {
    constexpr qint64 minute = 60, hour = 3600, day = 86400;
    // The age is cut toward zero: 9.9 gives "just now", 90000 gives "1 day ago" and 172800 gives
    // "2 days ago".
    const qint64 n = qint64(seconds);
    if (n < 10)
        return QStringLiteral("just now");
    if (n < minute)
        return QString::number(n) + QStringLiteral(" sec ago");
    if (n < hour)
        return QString::number(n / minute) + QStringLiteral(" min ago");
    if (n < day)
        return QString::number(n / hour) + QStringLiteral(" hr ago");
    return QString::number(n / day) + (n < 2 * day ? QStringLiteral(" day ago") : QStringLiteral(" days ago"));
}

} // namespace tarnwell
