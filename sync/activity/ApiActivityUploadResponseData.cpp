/*
 * Decodes the activity reply's JSON into ApiActivityUploadResponseData and throws DecodingError at
 * the first key whose value has the wrong type. The message lists and "last_updated" have their
 * own helpers here; every other key goes through the shared json field readers.
 */
#include "sync/activity/ApiActivityUploadResponseData.h"

#include "sync/DecodingError.h"
#include "sync/DecodeJsonObject.h"
#include "sync/network/JsonFields.h"

#include <QRegularExpression>

namespace tarnwell {

namespace {

// A missing key gives none and an empty array an empty list; one entry without "message" fails the
// whole reply rather than being skipped.
std::optional<QList<ApiResponseMessage>> messageList(const json::Json& object, const char* key) {
    const json::Json* value = json::member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        throw DecodingError(std::string("\"") + key + "\" is not a list");
    QList<ApiResponseMessage> messages;
    for (const json::Json& entry : *value) {
        if (!entry.is_object())
            throw DecodingError(std::string("An entry of \"") + key + "\" is not an object");
        const std::optional<QString> message = json::optionalString(entry, "message");
        if (!message)
            throw DecodingError(std::string("An entry of \"") + key + "\" has no \"message\"");
        messages.append({*message});
    }
    return messages;
}

std::optional<QDateTime> date(const json::Json& object, const char* key) {
    const std::optional<QString> text = json::optionalString(object, key);
    if (!text)
        return std::nullopt;
    std::optional<QDateTime> parsed = ApiActivityUploadResponseData::parseDate(*text);
    if (!parsed)
        throw DecodingError(std::string("\"") + key + "\" is not an ISO 8601 date-time");
    return parsed;
}

} // namespace

std::optional<QDateTime> ApiActivityUploadResponseData::parseDate(const QString& text) {
    // Anchored at both ends: "2024-03-05T13:00:00Z" passes, while "2024-03-05T13:00:00.5Z" and
    // "2024-03-05T13:00" are refused before Qt parses anything.
    static const QRegularExpression form(
        QStringLiteral("\\A[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The form checks the shape; Qt checks that the date and time exist.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    // "2024-02-30T10:00:00Z" has the right shape but names no real day, so it ends here as none.
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

ApiActivityUploadResponseData ApiActivityUploadResponseData::decode(QByteArrayView bytes) {
    return decodeJsonObject<json::Json>(bytes, "The activity reply", [](const json::Json& object) {
        // A braced list evaluates left to right, so "errors" is checked first, and the first bad
        // key in this order is the one the error names.
        return ApiActivityUploadResponseData{
            .errors = messageList(object, "errors"),
            .messages = messageList(object, "messages"),
            .totalTime = json::optionalInteger(object, "total_time"),
            .productivityRatio = json::optionalDouble(object, "productivity_ratio"),
            .lastUpdated = date(object, "last_updated"),
            .activeHushletsCount = json::optionalInteger(object, "active_hushlets_count"),
            .scheduledHushletsCount = json::optionalInteger(object, "scheduled_hushlets_count"),
            .validHabitSuggestionsCount = json::optionalInteger(object, "valid_habit_suggestions_count"),
            .validHushletSuggestionsCount = json::optionalInteger(object, "valid_hushlet_suggestions_count"),
            .sensitiveCategoryOptIns = json::optionalStringList(object, "sensitive_category_opt_ins"),
            .shareUnlistedTime = json::optionalBool(object, "share_unlisted_time"),
        };
    });
}

} // namespace tarnwell
