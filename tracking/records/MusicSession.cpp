#include "tracking/records/MusicSession.h"

namespace tarnwell {

MusicSession::MusicSession(DesktopApp player, QDateTime startTime)
    : UserActivity(std::move(startTime)), player_(std::move(player)) {}

nlohmann::ordered_json MusicSession::toJson(const EncodingContext& context, const QDateTime& encodingTime) {
    // Marked before anything is written, so the mark holds even when the writing or the upload fails.
    wasSent_ = true;
    auto fields = jsonFields(context, encodingTime);
    nlohmann::ordered_json json;
    json["id"] = std::move(fields.id);
    json["start_time"] = std::move(fields.startTime);
    json["end_time"] = std::move(fields.endTime);
    json["desktop_app_attributes"] = player_.toJson(context);
    return json;
}

} // namespace tarnwell
