#pragma once

#include "sync/activity/ActivityStatsStore.h"
#include "sync/activity/UserActivityControllerProtocol.h"
#include "tracking/web/AutomationPermissionStore.h"

namespace tarnwell::testing {

// Counts what the sign-in asks of the coordinator and does nothing else.
class FakeUserActivityController final : public UserActivityControllerProtocol {
public:
    int startTrackingCalls = 0;
    ActivityStatsStore stats{30};
    AutomationPermissionStore permissions;
    // What authController() answers; set it before a test asks.
    AuthControllerProtocol* auth = nullptr;

    ActivityStatsStore& statsStore() override { return stats; }
    AutomationPermissionStore& automationPermissionStore() override { return permissions; }
    AuthControllerProtocol& authController() override { return *auth; }
    QList<ApprovedList::SensitiveCategory> selectableSensitiveCategories() const override { return {}; }

    void startTracking() override { ++startTrackingCalls; }
    QCoro::Task<void> stopTrackingAndFlush() override { co_return; }
    QCoro::Task<bool> refreshActivitySummary() override { co_return false; }
};

} // namespace tarnwell::testing
