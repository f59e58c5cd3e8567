#pragma once

#include "tracking/records/TrackedTime.h"

#include <nlohmann/json.hpp>

namespace tarnwell {

// Unreported time on one unlisted application or domain, waiting in the queue of reports to send.
struct UnlistedReport {
    AppOrDomain appOrDomain;
    // A bundle identifier or a domain.
    QString name;
    double seconds;
    // Sends refused for an unexpected reason since the last accepted one.
    int failures = 0;

    bool operator==(const UnlistedReport&) const = default;
    // The queue holds one report per kind and name.
    bool isForSameName(const UnlistedReport& other) const {
        return appOrDomain == other.appOrDomain && name == other.name;
    }

    // {"appOrDomain", "name", "seconds", "failures"}, as the state file keeps it.
    nlohmann::ordered_json toJson() const;
    // Throws DecodingError when a key is missing or holds another type.
    static UnlistedReport fromJson(const nlohmann::ordered_json& json);
};

} // namespace tarnwell
