#pragma once

#include "tracking/records/TrackedTime.h"

#include <vector>

namespace tarnwell {

// What the upload loop needs of the unlisted-time reporter: it runs with tracking and is told, after every delivered
// upload, which time reached the service.
class UnlistedTimeReporterProtocol {
public:
    virtual ~UnlistedTimeReporterProtocol() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void record(const std::vector<TrackedTime>& trackedTimes) = 0;
};

} // namespace tarnwell
