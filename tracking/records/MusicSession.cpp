#include "tracking/records/MusicSession.h"

#include "tracking/records/UploadBodyWriter.h"

namespace tarnwell {

MusicSession::MusicSession(DesktopApp player, QDateTime startTime)
    : UserActivity(std::move(startTime)), player_(std::move(player)) {}

void MusicSession::write(UploadBodyWriter& body) {
    // Marked before anything is written, so the mark holds even when the writing or the upload fails.
    wasSent_ = true;
    JsonWriter& json = body.json();
    json.beginObject();
    writeId(body);
    writeTimes(body);
    json.key("desktop_app_attributes");
    player_.write(body);
    json.endObject();
}

} // namespace tarnwell
