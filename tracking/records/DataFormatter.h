#pragma once

#include "tracking/records/EncodingContext.h"

#include <QDateTime>

namespace tarnwell::DataFormatter {

// The context's time zone when it holds a valid one, else the system's current zone.
QTimeZone timeZone(const EncodingContext& context);

// The date as local wall-clock time in the zone, "yyyy-MM-dd HH:mm:ss": Gregorian calendar, ASCII digits, 24-hour
// clock whatever the user's locale is, and no zone designator (the upload body carries the offset separately).
QString string(const QDateTime& date, const QTimeZone& timeZone);

} // namespace tarnwell::DataFormatter
