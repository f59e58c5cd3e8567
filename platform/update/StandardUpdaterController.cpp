#include "platform/update/StandardUpdaterController.h"

namespace tarnwell {

StandardUpdaterController::StandardUpdaterController(bool startingUpdater, const Configuration& configuration)
    : updater_(configuration) {
    if (startingUpdater)
        updater_.startUpdater();
}

} // namespace tarnwell
