#include "tracking/records/SessionBatch.h"

#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/DataFormatter.h"

namespace tarnwell {

SessionBatch::SessionBatch(const UserDefaults& defaults, const QString& hostName)
    : deviceId_(defaults.string(QStringLiteral("DeviceId"))),
      device_(hostName.isEmpty() ? QStringLiteral("Unknown Device") : hostName) {}

nlohmann::ordered_json SessionBatch::toJson(const EncodingContext& context, const QDateTime& encodingTime) {
    const auto writeAll = [&](const auto& sessions) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& session : sessions)
            array.push_back(session->toJson(context, encodingTime));
        return array;
    };

    nlohmann::ordered_json body;
    body["timezone_offset"] = DataFormatter::timeZone(context).offsetFromUtc(encodingTime);
    body["user_activities"] = writeAll(appSessions_);
    if (!musicSessions_.empty())
        body["music_sessions"] = writeAll(musicSessions_);
    if (context.shareUnlistedTime)
        body["share_unlisted_time"] = *context.shareUnlistedTime;
    if (context.sensitiveCategoryOptIns) {
        auto& optIns = body["sensitive_category_opt_ins"] = nlohmann::ordered_json::array();
        for (const QString& slug : *context.sensitiveCategoryOptIns)
            optIns.push_back(slug.toStdString());
    }
    return body;
}

} // namespace tarnwell
