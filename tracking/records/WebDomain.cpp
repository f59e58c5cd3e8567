#include "tracking/records/WebDomain.h"

namespace tarnwell {

nlohmann::ordered_json WebDomain::toJson(const EncodingContext& context) const {
    return {{"domain", context.allowsSite(domain) ? domain.toStdString() : "unlisted"}};
}

} // namespace tarnwell
