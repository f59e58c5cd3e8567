#include "tracking/records/DataFormatter.h"

namespace tarnwell::DataFormatter {

QTimeZone timeZone(const EncodingContext& context) {
    if (context.timeZone && context.timeZone->isValid())
        return *context.timeZone;
    return QTimeZone::systemTimeZone();
}

QString string(const QDateTime& date, const QTimeZone& timeZone) {
    // Written digit by digit: a full batch formats thousands of dates, and a pattern-driven formatter spent more
    // time on them than on everything else in the body together.
    const QDateTime local = date.toOffsetFromUtc(timeZone.offsetFromUtc(date));
    const QDate day = local.date();
    const QTime time = local.time();
    char16_t text[] = u"0000-00-00 00:00:00";
    const auto put = [&text](int first, int width, int value) {
        for (int i = first + width - 1; i >= first; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, 4, day.year());
    put(5, 2, day.month());
    put(8, 2, day.day());
    put(11, 2, time.hour());
    put(14, 2, time.minute());
    put(17, 2, time.second());
    return QString(reinterpret_cast<const QChar*>(text), std::size(text) - 1);
}

} // namespace tarnwell::DataFormatter
