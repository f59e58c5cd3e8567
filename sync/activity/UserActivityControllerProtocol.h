#pragma once

#include "sync/approvedlist/ApprovedList.h"

#include <QCoroTask>

namespace tarnwell {

class ActivityStatsStore;
class AuthControllerProtocol;
class AutomationPermissionStore;

// The tracking coordinator as the sign-in and the interface see it.
class UserActivityControllerProtocol {
public:
    virtual ~UserActivityControllerProtocol() = default;

    virtual ActivityStatsStore& statsStore() = 0;
    virtual AutomationPermissionStore& automationPermissionStore() = 0;
    virtual AuthControllerProtocol& authController() = 0;
    // The sensitive categories of the category list in memory that the user may opt into; empty without a list.
    virtual QList<ApprovedList::SensitiveCategory> selectableSensitiveCategories() const = 0;

    virtual void startTracking() = 0;
    // Ends the open sessions, makes one last upload (its failure is dropped) and stops tracking.
    virtual QCoro::Task<void> stopTrackingAndFlush() = 0;
    // Fetches the activity summary; true when its reply was applied.
    virtual QCoro::Task<bool> refreshActivitySummary() = 0;
};

} // namespace tarnwell
