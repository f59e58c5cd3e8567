/*
 * Encodes one report request as JSON and rounds the queued seconds to a fixed bucket on a
 * logarithmic scale.
 */
#include "sync/unlisted/UnlistedReportBody.h"

#include "sync/network/JsonFields.h"

#include <array>
#include <cmath>

namespace tarnwell {

namespace {

constexpr std::array reportBuckets = {300, 600, 900, 1800, 3600, 7200, 14400, 28800, 57600, 144000};

} // namespace

QByteArray UnlistedReportBody::encode() const {
    return json::dump({{"app_or_domain", json::utf8(appOrDomainText(appOrDomain))},
                       {"name", json::utf8(name)},
                       {"seconds", seconds}});
}

int bucketedSeconds(double seconds) {
    // Values below 1, including zero and negatives, are clamped to 1 so the logarithm is defined.
    // For example, 1000 s is 0.105 from 900 in log terms and 0.588 from 1800, so it becomes 900.
    const double x = std::log(std::max(1.0, seconds));
    int best = reportBuckets.front();
    for (const int bucket : reportBuckets)
        if (std::abs(std::log(double(bucket)) - x) < std::abs(std::log(double(best)) - x))
            best = bucket;
    return best;
}

} // namespace tarnwell
