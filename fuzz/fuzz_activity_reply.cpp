// The service's reply to an upload or a summary request: ApiActivityUploadResponseData::decode either refuses it
// with DecodingError or yields the values the popover's store takes, and every text the store makes of them can be
// made (no overflow, whatever the counts, the ratio or the date).

#include "fuzz/FuzzSupport.h"
#include "sync/DecodingError.h"
#include "sync/activity/ActivityStatsStore.h"
#include "sync/activity/ApiActivityUploadResponseData.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwell;
    fuzz::ensureApplication();
    const QByteArrayView json(data, qsizetype(size));
    ApiActivityUploadResponseData reply;
    try {
        reply = ApiActivityUploadResponseData::decode(json);
    } catch (const DecodingError&) {
        return 0;
    }
    FUZZ_CHECK(ApiActivityUploadResponseData::decode(json) == reply);
    if (reply.lastUpdated)
        FUZZ_CHECK(reply.lastUpdated->isValid());

    static const QDateTime now = QDateTime::fromString(QStringLiteral("2024-06-01T12:00:00Z"), Qt::ISODate);
    ActivityStatsStore store(30, [] { return now; });
    store.apply(reply);
    (void)store.productivityText();
    (void)store.suggestionsBreakdownText();
    (void)store.lastUpdatedText();
    (void)store.firstDataExpectedText();

    const std::optional<qint64> total = store.totalSuggestionsCount();
    FUZZ_CHECK(total.has_value() == (reply.validHabitSuggestionsCount || reply.validHushletSuggestionsCount));
    if (total) {
        const qint64 habits = reply.validHabitSuggestionsCount.value_or(0);
        const qint64 tools = reply.validHushletSuggestionsCount.value_or(0);
        qint64 sum = 0;
        if (!__builtin_add_overflow(habits, tools, &sum))
            FUZZ_CHECK(*total == sum);
        else
            FUZZ_CHECK(*total ==
                       (habits < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max()));
    }
    return 0;
}
