#include "tracking/records/WebSession.h"

#include "tracking/records/UploadBodyWriter.h"

namespace tarnwell {

WebSession::WebSession(const QString& domain, QDateTime startTime)
    : UserActivity(std::move(startTime)), webDomain_{domain} {}

void WebSession::write(UploadBodyWriter& body) {
    JsonWriter& json = body.json();
    json.beginObject();
    writeId(body);
    writeTimes(body);
    json.key("web_domain_attributes");
    webDomain_.write(body);
    json.endObject();
}

} // namespace tarnwell
