#pragma once

#include "tracking/records/EncodingContext.h"

#include <nlohmann/json.hpp>

namespace tarnwell {

// An application as an upload names it: in clear for the supported browsers and for what the category list allows,
// otherwise as a placeholder name and identifier, always masked together.
struct DesktopApp {
    QString appName;
    QString bundleIdentifier;

    nlohmann::ordered_json toJson(const EncodingContext& context) const;

    bool operator==(const DesktopApp&) const = default;
};

} // namespace tarnwell
