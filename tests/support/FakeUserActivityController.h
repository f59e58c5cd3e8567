#pragma once

#include "sync/activity/ActivityStatsStore.h"
#include "sync/activity/PendingWork.h"
#include "sync/activity/UserActivityControllerProtocol.h"
#include "tests/support/Gate.h"
#include "tracking/web/AutomationPermissionStore.h"

#include <functional>

namespace tarnwell::testing {

// Counts what the sign-in and the window ask of the coordinator and does nothing else. A flush or a summary
// refresh waits at its gate while the test holds it closed.
class FakeUserActivityController final : public UserActivityControllerProtocol {
public:
    int startTrackingCalls = 0;
    int flushCalls = 0;
    int refreshCalls = 0;
    int cancelRequestsCalls = 0;
    // What sessionsDroppedAtStop() answers.
    int droppedAtStop = 0;
    // Run by cancelRequests(), as the cancelled requests end.
    std::function<void()> onCancelRequests;
    // What each flush answers.
    UploadOutcome flushOutcome;
    PendingWork pending;
    bool refreshResult = false;
    // When set, flushes and refreshes wait until the test opens it.
    Gate* gate = nullptr;
    QList<ApprovedList::SensitiveCategory> sensitiveCategories;
    ActivityStatsStore stats{30};
    AutomationPermissionStore permissions;
    // What authController() answers; set it before a test asks.
    AuthControllerProtocol* auth = nullptr;

    ActivityStatsStore& statsStore() override { return stats; }
    AutomationPermissionStore& automationPermissionStore() override { return permissions; }
    AuthControllerProtocol& authController() override { return *auth; }
    PendingWork& pendingWork() override { return pending; }
    QList<ApprovedList::SensitiveCategory> selectableSensitiveCategories() const override {
        return sensitiveCategories;
    }

    void startTracking() override { ++startTrackingCalls; }
    QCoro::Task<UploadOutcome> stopTrackingAndFlush() override {
        ++flushCalls;
        QCoro::Task<void> waiting = waitAtGate();
        co_await std::move(waiting);
        co_return flushOutcome;
    }
    void cancelRequests() override {
        ++cancelRequestsCalls;
        if (onCancelRequests)
            onCancelRequests();
    }
    int sessionsDroppedAtStop() const override { return droppedAtStop; }
    QCoro::Task<bool> refreshActivitySummary() override {
        ++refreshCalls;
        QCoro::Task<void> waiting = waitAtGate();
        co_await std::move(waiting);
        co_return refreshResult;
    }

private:
    QCoro::Task<void> waitAtGate() {
        if (gate)
            co_await gate->passed();
    }
};

} // namespace tarnwell::testing
