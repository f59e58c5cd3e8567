#include "tracking/records/WebSession.h"

namespace tarnwell {

WebSession::WebSession(const QString& domain, QDateTime startTime)
    : UserActivity(std::move(startTime)), webDomain_{domain} {}

nlohmann::ordered_json WebSession::toJson(const EncodingContext& context, const QDateTime& encodingTime) {
    auto json = jsonStartingWithId(context, encodingTime);
    json["web_domain_attributes"] = webDomain_.toJson(context);
    return json;
}

} // namespace tarnwell
