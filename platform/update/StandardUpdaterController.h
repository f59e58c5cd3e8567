#pragma once

#include "platform/update/SoftwareUpdater.h"

namespace tarnwell {

// Owns the application's one updater for the life of the process.
class StandardUpdaterController final {
public:
    // With `startingUpdater` the updater is started at once; otherwise it waits for updater().startUpdater().
    // `configuration` must outlive the controller.
    StandardUpdaterController(bool startingUpdater, const Configuration& configuration);

    SoftwareUpdater& updater() { return updater_; }

private:
    SoftwareUpdater updater_;
};

} // namespace tarnwell
