#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace tarnwell {

// One entry of a reply's "errors" or "messages".
struct ApiResponseMessage {
    QString message;

    bool operator==(const ApiResponseMessage&) const = default;
};

// The service's reply to an upload and to a summary request. Every member is optional.
struct ApiActivityUploadResponseData {
    std::optional<QList<ApiResponseMessage>> errors;
    std::optional<QList<ApiResponseMessage>> messages;
    std::optional<qint64> totalTime;
    std::optional<double> productivityRatio;
    std::optional<QDateTime> lastUpdated;
    std::optional<qint64> activeHushletsCount;
    std::optional<qint64> scheduledHushletsCount;
    std::optional<qint64> validHabitSuggestionsCount;
    std::optional<qint64> validHushletSuggestionsCount;
    std::optional<QStringList> sensitiveCategoryOptIns;
    std::optional<bool> shareUnlistedTime;

    // Throws DecodingError when the reply is not a JSON object, a key holds another type, a message entry lacks
    // "message", or "last_updated" is not an ISO 8601 date-time with whole seconds and a zone designator
    // ("2024-03-05T13:00:00Z", "2024-03-05T14:00:00+01:00"). Missing or null keys leave their member empty.
    static ApiActivityUploadResponseData decode(QByteArrayView json);
    // The strict date rule of "last_updated"; none when the text breaks it.
    static std::optional<QDateTime> parseDate(const QString& text);

    bool operator==(const ApiActivityUploadResponseData&) const = default;
};

} // namespace tarnwell
