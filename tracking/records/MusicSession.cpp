#include "tracking/records/MusicSession.h"

namespace tarnwell {

MusicSession::MusicSession(DesktopApp player, QDateTime startTime)
    : UserActivity(std::move(startTime)), player_(std::move(player)) {}

nlohmann::ordered_json MusicSession::toJson(const EncodingContext& context, const QDateTime& encodingTime) {
    // Marked before anything is written, so the mark holds even when the writing or the upload fails.
    wasSent_ = true;
    auto json = jsonStartingWithId(context, encodingTime);
    json["desktop_app_attributes"] = player_.toJson(context);
    return json;
}

} // namespace tarnwell
