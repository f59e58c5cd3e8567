#pragma once

#include "sync/activity/UserActivityController.h"
#include "tracking/configuration/Configuration.h"
#include "tracking/services/TrackingPlatform.h"

namespace tarnwell {

class AuthController;

// The coordinator with everything it builds and drives for the life of the process: the session batch and its
// trackers, the activity API client on the sign-in's network session, the category list store, the unlisted-time
// reporter and the statistics, each configured from `configuration` and the files of the application's data folder.
std::shared_ptr<UserActivityController> makeUserActivityController(std::shared_ptr<AuthController> authController,
                                                                   UserDefaults& defaults, TrackingPlatform platform,
                                                                   const Configuration& configuration);

} // namespace tarnwell
