/*
 * Drives tracking and uploading: it starts and stops the session batch controller, runs a
 * repeating upload timer, fetches summaries and signs out after a lasting authentication failure.
 * Uploads run one at a time under isUploadInFlight_ and hold pendingWork_, so the end of the
 * program can wait for them. trackingRun_ rises on each start and stop; a reply that comes back
 * after such a rise is not applied to the stats store, though delivered sessions still leave the
 * batch. Coroutines keep the controller alive with shared_from_this, while timer and posted
 * callbacks hold only a weak pointer.
 */
#include "sync/activity/UserActivityController.h"

#include "sync/ScopedFlag.h"
#include "sync/approvedlist/UploadNameFilter.h"
#include "sync/privacy/PrivacySettings.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/errors/DroppedSessionsError.h"
#include "tracking/services/MainThread.h"

namespace tarnwell {

namespace {

// The zone's offset at `at` as a fixed-offset zone, so that every date of one body carries one offset even across
// a daylight-saving change; the zone itself when no such zone can be made.
QTimeZone fixedOffsetZone(const QTimeZone& zone, const QDateTime& at) {
    // Example: at an instant when the zone is two hours ahead of UTC, the result is a fixed UTC+2
    // zone.
    const QTimeZone fixed(zone.offsetFromUtc(at));
    return fixed.isValid() ? fixed : zone;
}

} // namespace

UserActivityController::UserActivityController(Dependencies dependencies)
    : timeBetweenAPISendsInSeconds_(dependencies.timeBetweenAPISendsInSeconds),
      errorLogger_(std::move(dependencies.errorLogger)), timerProvider_(dependencies.timerProvider),
      timeZoneProvider_(std::move(dependencies.timeZoneProvider)), now_(std::move(dependencies.now)),
      apiDispatcher_(std::move(dependencies.apiDispatcher)), urlSession_(std::move(dependencies.urlSession)),
      sessionBatchController_(std::move(dependencies.sessionBatchController)),
      keychainHelper_(std::move(dependencies.keychainHelper)), defaults_(dependencies.defaults),
      authController_(std::move(dependencies.authController)),
      statsStore_(dependencies.timeBetweenAPISendsInSeconds, now_),
      automationPermissionStore_(dependencies.automationPermissionStore),
      approvedListStore_(std::move(dependencies.approvedListStore)),
      unlistedTimeReporter_(std::move(dependencies.unlistedTimeReporter)) {}

// Empty without a current approved list; categories whose slugs are reserved are left out.
QList<ApprovedList::SensitiveCategory> UserActivityController::selectableSensitiveCategories() const {
    const std::optional<ApprovedList>& list = approvedListStore_->current();
    if (!list)
        return {};
    QList<ApprovedList::SensitiveCategory> selectable;
    for (const ApprovedList::SensitiveCategory& category : list->sensitiveCategories)
        if (!reservedSensitiveCategorySlugs().contains(category.slug))
            selectable.append(category);
    return selectable;
}

void UserActivityController::startTracking() {
    // The new run number makes a reply still in flight from earlier skip the stats store.
    ++trackingRun_;
    // Posted, so the fetch starts on a later turn; the weak pointer lets a controller destroyed
    // meanwhile skip it.
    postToMainThread([weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->refreshActivitySummary();
    });
    emptySessionBatch();
    // Sessions dropped in an outage that was cut short by a stop are reported here as the final
    // tally.
    if (droppedSessionsThisOutage_ > 0) {
        reportDroppedSessions(droppedSessionsThisOutage_, true);
        droppedSessionsThisOutage_ = 0;
    }
    sessionBatchController_->startTracking(authController_->loadAccessToken(false, *keychainHelper_));
    scheduleUploadTimer();
    unlistedTimeReporter_->start();
    postToMainThread([store = approvedListStore_] { store->refreshIfNeeded(); });
}

void UserActivityController::stopTracking() {
    ++trackingRun_;
    uploadActivityTimer_.reset();
    unlistedTimeReporter_->stop();
    sessionBatchController_->stopTracking();
    // The sessions still unsent are added to sessionsDroppedAtStop_ before the batch is emptied.
    sessionsDroppedAtStop_ += sessionCount();
    emptySessionBatch();
}

QCoro::Task<UploadOutcome> UserActivityController::stopTrackingAndFlush() {
    const auto self = shared_from_this();
    SessionBatchController& batchController = *sessionBatchController_;
    // Open sessions are closed first, all at one instant, so the final upload carries them.
    batchController.idleTimeController().endSessionsAfterTimerGap(batchController);
    const QDateTime at = now_();
    if (AppSessionControllerProtocol* appSessionController = batchController.appSessionController())
        appSessionController->endAppSession(at);
    batchController.musicPlaybackTracker().closeAllSessions(at);
    auto uploading = uploadActivity();
    const UploadOutcome outcome = co_await std::move(uploading); // a failed final upload loses what it could not send
    // Tracking stops whatever the outcome of the upload.
    stopTracking();
    co_return outcome;
}

void UserActivityController::cancelRequests() {
    // Nothing here clears this flag, so every later upload reports cancelled and every later
    // summary fetch answers false.
    areRequestsCancelled_ = true;
    urlSession_->cancelAllTasks();
}

void UserActivityController::scheduleUploadTimer() {
    // The old timer is dropped first, so only one repeating timer runs.
    uploadActivityTimer_.reset();
    uploadActivityTimer_ =
        timerProvider_.scheduledTimer(timeBetweenAPISendsInSeconds_, true, [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->uploadTimerFired();
        });
}

QCoro::Task<void> UserActivityController::uploadTimerFired() {
    const auto self = shared_from_this();
    if (!authController_->loadAccessToken(false, *keychainHelper_))
        co_return;
    // The approved list is refreshed first, so the upload filter built during encoding sees the
    // refreshed list.
    auto refreshing = approvedListStore_->refreshIfNeeded();
    co_await std::move(refreshing);
    auto uploading = uploadActivity();
    const UploadOutcome outcome = co_await std::move(uploading);
    // An encoding failure counts as a connection failure only on this timer path.
    if (outcome.kind == UploadOutcome::Kind::encodingFailed)
        countFailure(APIFailureReason::withMessage(QStringLiteral("Data processing error")));
}

QCoro::Task<UploadOutcome> UserActivityController::uploadActivity() {
    // A call made during an upload sends nothing and reports how many sessions are waiting.
    if (isUploadInFlight_)
        co_return UploadOutcome{.kind = UploadOutcome::Kind::skippedInFlight, .sessionCount = sessionCount()};
    const auto self = shared_from_this();
    // The flag and the hold last until this coroutine ends, on every return path.
    const ScopedFlag inFlight(isUploadInFlight_, lifetime_.watch()); // single-flight for the whole upload
    const PendingWork::Hold pending(pendingWork_);
    if (areRequestsCancelled_)
        co_return UploadOutcome{.kind = UploadOutcome::Kind::cancelled, .sessionCount = sessionCount()};

    SessionBatchController& batchController = *sessionBatchController_;
    if (!batchController.hasSessions()) {
        // With nothing to send, the summary is fetched only while the store has no last-updated
        // time, so the popover gets data before the first upload.
        if (!statsStore_.lastUpdated()) {
            auto refreshing = refreshActivitySummary();
            co_await std::move(refreshing);
        }
        co_return UploadOutcome{.kind = UploadOutcome::Kind::nothingToSend};
    }
    batchController.idleTimeController().endSessionsAfterTimerGap(batchController);
    // The snapshot of end times lets removeSentSessions keep any session that changed while the
    // upload was out.
    const EndTimeSnapshot snapshot = batchController.snapshotClosedEndTimes();
    const int runAtStart = trackingRun_;

    QByteArray body;
    try {
        body = encodeSessionBatch();
    } catch (const std::exception&) {
        co_return UploadOutcome{.kind = UploadOutcome::Kind::encodingFailed, .sessionCount = sessionCount()};
    }

    auto uploading = apiDispatcher_->uploadSessionBatch(std::move(body), urlSession_);
    const APIUploadResult result = co_await std::move(uploading);

    if (const auto* reason = std::get_if<APIFailureReason>(&result)) {
        // Example: a first failure that drops 5 reports 5 at once; a second that drops 3 only
        // raises the total to 8; the next success reports 8 as the final tally.
        const int dropped = batchController.enforceRetainedSessionCap();
        if (dropped > 0) {
            const int previous = droppedSessionsThisOutage_;
            droppedSessionsThisOutage_ = previous + dropped;
            if (previous == 0)
                reportDroppedSessions(dropped, false);
        }
        auto handling = handleUploadFailure(*reason);
        co_await std::move(handling);
        // sessionCount is read after the cap, so it counts only what remains.
        co_return UploadOutcome{.kind = UploadOutcome::Kind::failed, .sessionCount = sessionCount(), .reason = *reason};
    }

    // Delivered sessions leave the batch whatever happened meanwhile; the snapshot keeps those that changed.
    const int sessionsBefore = sessionCount();
    const std::vector<TrackedTime> sent = batchController.removeSentSessions(snapshot);
    // Counted as the drop in batch size, not as the size of `sent`.
    const int sentCount = sessionsBefore - sessionCount();
    // Sessions leave the batch even when the run changed; only the stats and the server settings
    // are skipped then.
    if (trackingRun_ == runAtStart)
        applyReply(std::get<ApiActivityUploadResponseData>(result));
    unlistedTimeReporter_->record(sent);
    if (droppedSessionsThisOutage_ > 0) {
        reportDroppedSessions(droppedSessionsThisOutage_, true);
        droppedSessionsThisOutage_ = 0;
    }
    co_return UploadOutcome{.kind = UploadOutcome::Kind::sent, .sessionCount = sentCount};
}

QByteArray UserActivityController::encodeSessionBatch() {
    const QDateTime at = now_();
    EncodingContext context;
    context.timeZone = fixedOffsetZone(timeZoneProvider_(), at);
    const QSet<QString> optIns =
        sensitiveCategoryOptIns(defaults_.string(QLatin1String(privacyKeys::sensitiveCategoryOptIns)))
            .value_or(QSet<QString>());
    context.uploadNameFilter = std::make_shared<UploadNameFilter>(approvedListStore_->current(), optIns);
    // Share-unlisted goes into the body only while it is marked unsynced; otherwise the context
    // keeps its default.
    if (defaults_.boolValue(QLatin1String(privacyKeys::shareUnlistedTimeUnsynced)).value_or(false))
        context.shareUnlistedTime = defaults_.boolValue(QLatin1String(privacyKeys::shareUnlistedTime)).value_or(false);
    context.sensitiveCategoryOptIns = unsyncedSensitiveCategoryOptIns(defaults_);
    return sessionBatchController_->sessionBatch().encode(context, at);
}

QCoro::Task<bool> UserActivityController::refreshActivitySummary() {
    if (areRequestsCancelled_)
        co_return false;
    const auto self = shared_from_this();
    const int runAtStart = trackingRun_;
    auto fetching = apiDispatcher_->fetchActivitySummary(urlSession_);
    const APIUploadResult result = co_await std::move(fetching);
    // Failures are handled even when tracking restarted meanwhile; only a success checks the run,
    // and true means the reply was applied.
    if (const auto* reason = std::get_if<APIFailureReason>(&result)) {
        auto handling = handleUploadFailure(*reason);
        co_await std::move(handling);
        co_return false;
    }
    if (trackingRun_ != runAtStart)
        co_return false;
    applyReply(std::get<ApiActivityUploadResponseData>(result));
    co_return true;
}

QCoro::Task<void> UserActivityController::handleUploadFailure(APIFailureReason reason) {
    const auto self = shared_from_this();
    // Once a notAuthenticated state has lasted authFailureLogoutTimeout, the controller flushes,
    // clears the stats and signs out instead of counting the failure.
    if (reason.reasonCase == APIFailureReason::notAuthenticated && statsStore_.authFailureWindowExpired()) {
        // Held so that the end of the program also waits for the sign-out.
        const PendingWork::Hold signingOut(pendingWork_);
        auto flushing = stopTrackingAndFlush();
        co_await std::move(flushing);
        statsStore_.reset();
        authController_->logOut();
        co_return;
    }
    countFailure(reason);
}

void UserActivityController::emptySessionBatch() {
    SessionBatchProtocol& batch = sessionBatchController_->sessionBatch();
    batch.appSessions().clear();
    batch.musicSessions().clear();
}

int UserActivityController::sessionCount() const {
    const SessionBatchProtocol& batch = sessionBatchController_->sessionBatch();
    return int(batch.appSessions().size() + batch.musicSessions().size());
}

void UserActivityController::applyReply(const ApiActivityUploadResponseData& reply) {
    statsStore_.apply(reply);
    applyServerShareUnlistedTime(reply.shareUnlistedTime, defaults_);
    applyServerSensitiveCategoryOptIns(reply.sensitiveCategoryOptIns, defaults_);
}

void UserActivityController::reportDroppedSessions(int droppedCount, bool isFinalTally) {
    errorLogger_->capture(DroppedSessionsError(droppedCount, SessionBatchController::retainedSessionCap, isFinalTally));
}

void UserActivityController::countFailure(const APIFailureReason& reason) {
    // Example: a first failure only raises the count to 1 and leaves the status as it was; the
    // second sets it to failing with that reason. Each later failure replaces the reason until
    // apply clears the count.
    statsStore_.consecutiveFailureCount += 1;
    if (statsStore_.consecutiveFailureCount >= 2)
        statsStore_.setConnectionStatus(ConnectionStatus::failing(reason));
}

} // namespace tarnwell
