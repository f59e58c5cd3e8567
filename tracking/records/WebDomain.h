#pragma once

#include "tracking/records/EncodingContext.h"

#include <nlohmann/json.hpp>

namespace tarnwell {

// A web domain as an upload names it: in clear only when the category list allows it, else "unlisted".
struct WebDomain {
    QString domain;

    nlohmann::ordered_json toJson(const EncodingContext& context) const;

    bool operator==(const WebDomain&) const = default;
};

} // namespace tarnwell
