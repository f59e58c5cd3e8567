#pragma once

#include "tracking/records/TrackedTime.h"

#include <QByteArray>

namespace tarnwell {

// The body of one report request: a kind, a name and coarse time, nothing else.
struct UnlistedReportBody {
    AppOrDomain appOrDomain;
    QString name;
    // One of the report buckets.
    int seconds;

    bool operator==(const UnlistedReportBody&) const = default;

    // {"app_or_domain", "name", "seconds"}.
    QByteArray encode() const;
};

// The report bucket (300, 600, 900, 1800, 3600, 7200, 14400, 28800, 57600 or 144000 seconds) nearest to `seconds` on
// a logarithmic scale; at an exact tie the smaller one. The service learns the order of magnitude, not the time.
int bucketedSeconds(double seconds);

} // namespace tarnwell
