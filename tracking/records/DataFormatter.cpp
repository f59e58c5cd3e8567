#include "tracking/records/DataFormatter.h"

#include <algorithm>
#include <string_view>

namespace tarnwell::DataFormatter {

namespace {

// The last `width` decimal digits of the value; a negative value (only a broken clock makes one) gives characters
// below '0'.
void putDigits(char* to, int width, int value) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
        to[i] = char('0' + value % 10);
}

} // namespace

QTimeZone timeZone(const EncodingContext& context) {
    if (context.timeZone && context.timeZone->isValid())
        return *context.timeZone;
    return QTimeZone::systemTimeZone();
}

DateFormatter::Text DateFormatter::text(const QDateTime& date) {
    Text text;
    // Counted from the milliseconds since the epoch: converting each date to a QDateTime in the zone and splitting
    // that into its parts cost more than everything else in a full batch.
    if (date.isValid()) {
        constexpr qint64 msecsPerDay = 24 * 3600 * 1000;
        const qint64 local = date.toMSecsSinceEpoch() + qint64(timeZone_.offsetFromUtc(date)) * 1000;
        const qint64 msecsOfDay = (local % msecsPerDay + msecsPerDay) % msecsPerDay;
        const qint64 day = (local - msecsOfDay) / msecsPerDay;
        if (setDay(day)) {
            std::ranges::copy(dayText_, text.begin());
            const int seconds = int(msecsOfDay / 1000);
            const auto put2 = [&text](int at, char separator, int value) {
                text[at - 1] = separator;
                text[at] = char('0' + value / 10);
                text[at + 1] = char('0' + value % 10);
            };
            put2(11, ' ', seconds / 3600);
            put2(14, ':', seconds / 60 % 60);
            put2(17, ':', seconds % 60);
            return text;
        }
    }

    const QDateTime local = date.toOffsetFromUtc(timeZone_.offsetFromUtc(date));
    const QDate day = local.date();
    const QTime time = local.time();
    std::ranges::copy(std::string_view("0000-00-00 00:00:00"), text.begin());
    putDigits(text.data(), 4, day.year());
    putDigits(text.data() + 5, 2, day.month());
    putDigits(text.data() + 8, 2, day.day());
    putDigits(text.data() + 11, 2, time.hour());
    putDigits(text.data() + 14, 2, time.minute());
    putDigits(text.data() + 17, 2, time.second());
    return text;
}

bool DateFormatter::setDay(qint64 day) {
    if (day == day_)
        return true;
    // The proleptic Gregorian date of a day count (the civil-from-days algorithm of H. Hinnant's date library): in
    // 400-year eras from 0000-03-01, so that the leap day ends each year.
    const qint64 daysFromEra0 = day + 719468;
    const qint64 era = (daysFromEra0 >= 0 ? daysFromEra0 : daysFromEra0 - 146096) / 146097;
    const qint64 dayOfEra = daysFromEra0 - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int dayOfMonth = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // Qt's calendar has no year 0, so earlier dates take the long way, and so do the years that four digits cannot
    // hold.
    if (year < 1 || year > 9999)
        return false;
    putDigits(dayText_.data(), 4, int(year));
    dayText_[4] = '-';
    putDigits(dayText_.data() + 5, 2, month);
    dayText_[7] = '-';
    putDigits(dayText_.data() + 8, 2, dayOfMonth);
    day_ = day;
    return true;
}

} // namespace tarnwell::DataFormatter
