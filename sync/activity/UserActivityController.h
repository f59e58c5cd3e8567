#pragma once

#include "sync/LifetimeGuard.h"
#include "sync/activity/ActivityStatsStore.h"
#include "sync/activity/PendingWork.h"
#include "sync/activity/SessionBatchAPIDispatcherProtocol.h"
#include "sync/activity/UserActivityControllerProtocol.h"
#include "sync/approvedlist/ApprovedListStore.h"
#include "sync/auth/AuthControllerProtocol.h"
#include "sync/auth/KeychainHelperProtocol.h"
#include "sync/unlisted/UnlistedTimeReporterProtocol.h"
#include "tracking/services/ErrorLoggerProtocol.h"
#include "tracking/services/TimerProviderProtocol.h"
#include "tracking/trackers/SessionBatchController.h"

#include <QTimeZone>

namespace tarnwell {

class UserDefaults;

// The main loop of the application: starts and stops tracking as one unit, uploads the session batch on a
// repeating timer, hands what was delivered to the unlisted-time reporter, applies the service's replies to the
// statistics and the privacy settings, counts failures, accounts for sessions lost at the retained-session cap and
// signs the user out when the service has refused the credentials for long enough.
//
// Main thread only. Its asynchronous steps resume on the main thread, and between two of them other work may run
// (a tick, a stop and restart, a sign-out): `isUploadInFlight` keeps uploads single-flight and `trackingRun` keeps
// a reply that arrives after a stop or restart away from the statistics and the settings.
class UserActivityController final : public UserActivityControllerProtocol,
                                     public std::enable_shared_from_this<UserActivityController> {
public:
    struct Dependencies {
        double timeBetweenAPISendsInSeconds;
        std::shared_ptr<ErrorLoggerProtocol> errorLogger;
        TimerProviderProtocol& timerProvider;
        std::function<QTimeZone()> timeZoneProvider;
        Clock now;
        std::shared_ptr<SessionBatchAPIDispatcherProtocol> apiDispatcher;
        // The shared session the dispatcher sends through.
        std::shared_ptr<URLSessionProtocol> urlSession;
        std::shared_ptr<SessionBatchController> sessionBatchController;
        std::shared_ptr<KeychainHelperProtocol> keychainHelper;
        UserDefaults& defaults;
        std::shared_ptr<AuthControllerProtocol> authController;
        AutomationPermissionStore& automationPermissionStore;
        std::shared_ptr<ApprovedListStoreProtocol> approvedListStore;
        std::shared_ptr<UnlistedTimeReporterProtocol> unlistedTimeReporter;
    };

    // Build it with std::make_shared: its timer and tasks refer back to it.
    explicit UserActivityController(Dependencies dependencies);

    ActivityStatsStore& statsStore() override { return statsStore_; }
    AutomationPermissionStore& automationPermissionStore() override { return automationPermissionStore_; }
    AuthControllerProtocol& authController() override { return *authController_; }
    PendingWork& pendingWork() override { return pendingWork_; }
    QList<ApprovedList::SensitiveCategory> selectableSensitiveCategories() const override;

    void startTracking() override;
    void stopTracking();
    QCoro::Task<UploadOutcome> stopTrackingAndFlush() override;
    void cancelRequests() override;
    int sessionsDroppedAtStop() const override { return sessionsDroppedAtStop_; }
    QCoro::Task<bool> refreshActivitySummary() override;

    void scheduleUploadTimer();
    // Sends the batch unless an upload is in flight.
    QCoro::Task<UploadOutcome> uploadActivity();
    // The upload body; throws the encoder's error.
    QByteArray encodeSessionBatch();
    QCoro::Task<void> handleUploadFailure(APIFailureReason reason);

    SessionBatchController& sessionBatchController() { return *sessionBatchController_; }
    bool isUploadInFlight() const { return isUploadInFlight_; }
    int trackingRun() const { return trackingRun_; }
    int droppedSessionsThisOutage() const { return droppedSessionsThisOutage_; }

private:
    QCoro::Task<void> uploadTimerFired();
    void emptySessionBatch();
    // The application and music sessions in the batch.
    int sessionCount() const;
    void applyReply(const ApiActivityUploadResponseData& reply);
    void reportDroppedSessions(int droppedCount, bool isFinalTally);
    // Counts a failure; from the second in a row the connection state shows it.
    void countFailure(const APIFailureReason& reason);

    double timeBetweenAPISendsInSeconds_;
    int droppedSessionsThisOutage_ = 0;
    bool isUploadInFlight_ = false;
    int sessionsDroppedAtStop_ = 0;
    int trackingRun_ = 0;
    std::shared_ptr<ErrorLoggerProtocol> errorLogger_;
    TimerProviderProtocol& timerProvider_;
    std::function<QTimeZone()> timeZoneProvider_;
    Clock now_;
    std::unique_ptr<TimerProtocol> uploadActivityTimer_;
    std::shared_ptr<SessionBatchAPIDispatcherProtocol> apiDispatcher_;
    std::shared_ptr<URLSessionProtocol> urlSession_;
    std::shared_ptr<SessionBatchController> sessionBatchController_;
    std::shared_ptr<KeychainHelperProtocol> keychainHelper_;
    UserDefaults& defaults_;
    std::shared_ptr<AuthControllerProtocol> authController_;
    ActivityStatsStore statsStore_;
    AutomationPermissionStore& automationPermissionStore_;
    std::shared_ptr<ApprovedListStoreProtocol> approvedListStore_;
    std::shared_ptr<UnlistedTimeReporterProtocol> unlistedTimeReporter_;
    // Held by each upload and by the automatic sign-out while they run.
    PendingWork pendingWork_;
    // Set by cancelRequests(): the program is ending.
    bool areRequestsCancelled_ = false;
    // Watched by the in-flight flag, which an upload lowers on its way out.
    LifetimeGuard lifetime_;
};

} // namespace tarnwell
