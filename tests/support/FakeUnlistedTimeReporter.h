/*
 * Keeps each batch passed to record, even while stopped, counts the starts, and keeps a running
 * flag that start sets and stop clears.
 */
#pragma once

#include "sync/unlisted/UnlistedTimeReporterProtocol.h"

namespace tarnwell::testing {

// Keeps what the upload loop hands over.
class FakeUnlistedTimeReporter final : public UnlistedTimeReporterProtocol {
public:
    bool isRunning = false;
    int starts = 0;
    std::vector<std::vector<TrackedTime>> records;

    void start() override {
        ++starts;
        isRunning = true;
    }
    void stop() override { isRunning = false; }
    void record(const std::vector<TrackedTime>& trackedTimes) override { records.push_back(trackedTimes); }
};

} // namespace tarnwell::testing
