#include "tracking/records/WebSession.h"

namespace tarnwell {

WebSession::WebSession(const QString& domain, QDateTime startTime)
    : UserActivity(std::move(startTime)), webDomain_{domain} {}

nlohmann::ordered_json WebSession::toJson(const EncodingContext& context, const QDateTime& encodingTime) {
    auto fields = jsonFields(context, encodingTime);
    nlohmann::ordered_json json;
    json["id"] = std::move(fields.id);
    json["start_time"] = std::move(fields.startTime);
    json["end_time"] = std::move(fields.endTime);
    json["web_domain_attributes"] = webDomain_.toJson(context);
    return json;
}

} // namespace tarnwell
