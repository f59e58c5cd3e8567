#pragma once

#include "sync/activity/UploadOutcome.h"
#include "sync/approvedlist/ApprovedList.h"

#include <QCoroTask>

namespace tarnwell {

class ActivityStatsStore;
class AuthControllerProtocol;
class AutomationPermissionStore;
class PendingWork;

// The tracking coordinator as the sign-in and the interface see it.
class UserActivityControllerProtocol {
public:
    virtual ~UserActivityControllerProtocol() = default;

    virtual ActivityStatsStore& statsStore() = 0;
    virtual AutomationPermissionStore& automationPermissionStore() = 0;
    virtual AuthControllerProtocol& authController() = 0;
    // The uploads in flight and the sign-outs under way, which the quit lets finish before its final upload.
    virtual PendingWork& pendingWork() = 0;
    // The sensitive categories of the category list in memory that the user may opt into; empty without a list.
    virtual QList<ApprovedList::SensitiveCategory> selectableSensitiveCategories() const = 0;

    virtual void startTracking() = 0;
    // Ends the open sessions, makes one last upload (its failure is dropped) and stops tracking; answers what that
    // upload did.
    virtual QCoro::Task<UploadOutcome> stopTrackingAndFlush() = 0;
    // For the end of the program: every request under way ends at once as failed, and no new one is sent; an upload
    // then keeps its sessions unsent and answers that it was cancelled. For good.
    virtual void cancelRequests() = 0;
    // The sessions that stops of tracking have thrown away unsent since the coordinator was made: what a sign-out's
    // final upload could not deliver (it failed, or the end of the program cancelled it).
    virtual int sessionsDroppedAtStop() const = 0;
    // Fetches the activity summary; true when its reply was applied.
    virtual QCoro::Task<bool> refreshActivitySummary() = 0;
};

} // namespace tarnwell
