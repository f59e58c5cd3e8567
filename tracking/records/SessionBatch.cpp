#include "tracking/records/SessionBatch.h"

#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/UploadBodyWriter.h"

namespace tarnwell {

SessionBatch::SessionBatch(const UserDefaults& defaults, const QString& hostName)
    : deviceId_(defaults.string(QStringLiteral("DeviceId"))),
      device_(hostName.isEmpty() ? QStringLiteral("Unknown Device") : hostName) {}

QByteArray SessionBatch::encode(const EncodingContext& context, const QDateTime& encodingTime) {
    qsizetype records = qsizetype(appSessions_.size() + musicSessions_.size());
    for (const auto& session : appSessions_)
        records += qsizetype(session->webSessions().size());
    UploadBodyWriter body(context, encodingTime, records);
    JsonWriter& json = body.json();
    const auto writeAll = [&](const auto& sessions) {
        json.beginArray();
        for (const auto& session : sessions)
            session->write(body);
        json.endArray();
    };

    json.beginObject();
    json.key("timezone_offset").number(body.timeZone().offsetFromUtc(encodingTime));
    json.key("user_activities");
    writeAll(appSessions_);
    if (!musicSessions_.empty()) {
        json.key("music_sessions");
        writeAll(musicSessions_);
    }
    if (context.shareUnlistedTime)
        json.key("share_unlisted_time").boolean(*context.shareUnlistedTime);
    if (context.sensitiveCategoryOptIns) {
        json.key("sensitive_category_opt_ins").beginArray();
        for (const QString& slug : *context.sensitiveCategoryOptIns)
            json.string(slug);
        json.endArray();
    }
    json.endObject();
    return body.take();
}

} // namespace tarnwell
