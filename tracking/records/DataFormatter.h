#pragma once

#include "tracking/records/EncodingContext.h"

#include <QDateTime>

#include <array>
#include <limits>

namespace tarnwell::DataFormatter {

// The context's time zone when it holds a valid one, else the system's current zone.
QTimeZone timeZone(const EncodingContext& context);

// Writes dates as local wall-clock time in one zone, "yyyy-MM-dd HH:mm:ss": Gregorian calendar, ASCII digits, 24-hour
// clock whatever the user's locale is, and no zone designator (the upload body carries the offset separately).
// The dates of one upload body fall on a few days, so the text of the last day is kept.
class DateFormatter {
public:
    // ASCII with nothing to escape in JSON: digits, '-', ' ' and ':'. The dates that only a broken clock makes
    // (before the year 1, or invalid) write their negative parts with the characters from '\'' to '/'; a year
    // after 9999 keeps its last four digits.
    using Text = std::array<char, 19>;

    explicit DateFormatter(QTimeZone timeZone) : timeZone_(std::move(timeZone)) {}

    const QTimeZone& timeZone() const { return timeZone_; }
    Text text(const QDateTime& date);

private:
    // Makes `dayText_` the day's text; false when the fast way cannot write the day.
    bool setDay(qint64 day);

    QTimeZone timeZone_;
    qint64 day_ = std::numeric_limits<qint64>::min(); // days since 1970-01-01 of `dayText_`
    std::array<char, 10> dayText_ = {};
};

} // namespace tarnwell::DataFormatter
