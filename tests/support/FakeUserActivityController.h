#pragma once

#include "sync/activity/UserActivityControllerProtocol.h"

namespace tarnwell::testing {

class FakeUserActivityController final : public UserActivityControllerProtocol {
public:
    int startTrackingCalls = 0;

    void startTracking() override { ++startTrackingCalls; }
};

} // namespace tarnwell::testing
