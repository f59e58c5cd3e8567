// The reporting half of the reporter: the sharing gate, start and stop, the state file, the random send schedule,
// the anonymous request and what each reply does to the queue.

#include "sync/unlisted/UnlistedTimeReporter.h"

#include "sync/ApplicationSupportFile.h"
#include "sync/DecodingError.h"
#include "sync/ReplaceFile.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/network/QtURLSession.h"
#include "sync/network/SilentErrorLogger.h"
#include "sync/privacy/PrivacySettings.h"
#include "sync/unlisted/UnlistedReportBody.h"
#include "tracking/configuration/Configuration.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/services/MainThread.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace tarnwell {

namespace {

// A tick later than this (the machine slept) draws a new time instead of sending.
constexpr double lateLimitSeconds = 60;
// A tick earlier than this waits for the rest.
constexpr double earlyLimitSeconds = 1;
// A due time further ahead than this (or than the largest gap) can only come from a clock that moved.
constexpr double minimumRedrawLimitSeconds = 7200;
constexpr UnlistedTimeReporter::ClosedRange rateLimitedGap = {3600, 7200};
constexpr int requestTimeoutSeconds = 30;
constexpr int failureLimit = 10;

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000;
}

} // namespace

double UnlistedTimeReporter::defaultRandomInterval(double lowerBound, double upperBound) {
    // 2^53 + 1 equally likely steps from 0 to 1 inclusive, as fine as a double's mantissa.
    constexpr quint64 steps = quint64(1) << 53;
    const double fraction = double(QRandomGenerator::system()->bounded(steps + 1)) / double(steps);
    return std::min(upperBound, lowerBound + (upperBound - lowerBound) * fraction);
}

int UnlistedTimeReporter::defaultRandomIndex(int count) {
    return int(QRandomGenerator::system()->bounded(quint32(count)));
}

UnlistedTimeReporter::Dependencies
UnlistedTimeReporter::productionDependencies(std::shared_ptr<ApprovedListStoreProtocol> approvedListStore,
                                             UserDefaults& defaults, TimerProviderProtocol& timerProvider,
                                             const Configuration& configuration) {
    const ClosedRange sendGap = {configuration.minSecondsBetweenUnlistedReports(),
                                 configuration.maxSecondsBetweenUnlistedReports()};
    if (sendGap.lowerBound > sendGap.upperBound)
        Configuration::abortWithMessage(QStringLiteral(
            "SECONDS_MIN_BETWEEN_UNLISTED_REPORTS is greater than SECONDS_MAX_BETWEEN_UNLISTED_REPORTS"));
    return {.approvedListStore = std::move(approvedListStore),
            .filePath = applicationSupportFile(QStringLiteral("unlisted-time.json")),
            .defaults = defaults,
            .timerProvider = timerProvider,
            .now = systemNow,
            .period = configuration.unlistedTallyPeriod(),
            .sendGap = sendGap,
            .unlistedTotalsURL = configuration.unlistedTotalsURL(),
            .makeURLSession = [] { return std::make_shared<QtURLSession>(URLSessionConfiguration::makeAnonymous()); }};
}

UnlistedTimeReporter::UnlistedTimeReporter(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      redirectGuard_(std::make_shared<CrossHostRedirectGuard>(std::make_shared<SilentErrorLogger>())) {}

UnlistedTimeReporter::~UnlistedTimeReporter() {
    QObject::disconnect(settingObserver_);
}

bool UnlistedTimeReporter::isSharing() const {
    return dependencies_.defaults.boolValue(QLatin1String(privacyKeys::shareUnlistedTime)).value_or(false);
}

void UnlistedTimeReporter::start() {
    isRunning_ = true;
    observeSharingSetting();
    if (!isSharing()) {
        resetSharing();
        return;
    }
    loadIfNeeded();
    if (state_.pending.empty()) {
        armTimer();
        return;
    }
    if (state_.nextSendAt) {
        // A due time that passed while the application was not running is drawn again, so nothing goes out at once.
        const double ahead = secondsBetween(dependencies_.now(), *state_.nextSendAt);
        if (ahead > 0 && ahead <= redrawLimit()) {
            armTimer();
            return;
        }
    }
    scheduleNextSend(dependencies_.sendGap);
    save();
}

void UnlistedTimeReporter::stop() {
    isRunning_ = false;
    invalidateSendTimer();
}

void UnlistedTimeReporter::observeSharingSetting() {
    if (settingObserver_)
        return;
    settingObserver_ = QObject::connect(&dependencies_.defaults, &UserDefaults::changed, [weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock())
            self->sharingSettingChanged();
    });
}

void UnlistedTimeReporter::sharingSettingChanged() {
    // Turning sharing on waits for the next record or start.
    postToMainThread([weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock(); self && !self->isSharing())
            self->resetSharing();
    });
}

void UnlistedTimeReporter::resetSharing() {
    invalidateSendTimer();
    state_ = {};
    hasLoaded_ = true; // an old file is never read after a reset
    if (fileMayExist_ && dependencies_.filePath) {
        QFile::remove(*dependencies_.filePath);
        fileMayExist_ = false;
    }
}

void UnlistedTimeReporter::loadIfNeeded() {
    if (hasLoaded_)
        return;
    hasLoaded_ = true;
    if (!dependencies_.filePath)
        return;
    QFile file(*dependencies_.filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    try {
        state_ = State::decode(file.readAll());
    } catch (const DecodingError&) {
        state_ = {}; // the bad file stays until the next save replaces it
    }
}

void UnlistedTimeReporter::save() {
    if (!dependencies_.filePath)
        return;
    if (replaceFile(*dependencies_.filePath, state_.encode()))
        return; // the earlier state stays on disk whole
    fileMayExist_ = true;
}

double UnlistedTimeReporter::redrawLimit() const {
    return std::max(minimumRedrawLimitSeconds, dependencies_.sendGap.upperBound);
}

void UnlistedTimeReporter::scheduleNextSend(ClosedRange range) {
    const double gap = dependencies_.randomInterval(range.lowerBound, range.upperBound);
    state_.nextSendAt = dependencies_.now().addMSecs(std::llround(gap * 1000));
    armTimer();
}

void UnlistedTimeReporter::armTimer() {
    invalidateSendTimer();
    if (!isRunning_ || state_.pending.empty() || !state_.nextSendAt)
        return;
    const double delay = std::max(0.0, secondsBetween(dependencies_.now(), *state_.nextSendAt));
    sendTimer_ = dependencies_.timerProvider.scheduledTimer(delay, false, [weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock())
            self->sendTimerFired();
    });
}

void UnlistedTimeReporter::invalidateSendTimer() {
    if (sendTimer_)
        sendTimer_->invalidate();
    sendTimer_.reset();
}

void UnlistedTimeReporter::sendTimerFired() {
    postToMainThread([weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock())
            self->sendIfDue();
    });
}

QCoro::Task<> UnlistedTimeReporter::sendIfDue() {
    // A request in flight keeps the reporter alive until its outcome is applied.
    const auto keepAlive = shared_from_this();
    if (!isSharing()) {
        resetSharing();
        co_return;
    }
    if (!isRunning_ || isSending_ || !state_.nextSendAt)
        co_return;
    const double late = secondsBetween(*state_.nextSendAt, dependencies_.now());
    if (late > lateLimitSeconds || -late > redrawLimit()) {
        scheduleNextSend(dependencies_.sendGap);
        save();
        co_return;
    }
    if (late < -earlyLimitSeconds) {
        armTimer();
        co_return;
    }
    closePeriodIfDue();
    if (state_.pending.empty()) {
        state_.nextSendAt.reset();
        save();
        co_return;
    }
    const UnlistedReport report = state_.pending[std::size_t(dependencies_.randomIndex(int(state_.pending.size())))];
    isSending_ = true;
    auto sending = send(report);
    const UnlistedSendOutcome outcome = co_await std::move(sending);
    isSending_ = false;
    if (!isSharing()) {
        resetSharing();
        co_return;
    }
    applyOutcome(outcome, report);
    save();
}

QCoro::Task<UnlistedSendOutcome> UnlistedTimeReporter::send(UnlistedReport report) {
    const UnlistedReportBody body{
        .appOrDomain = report.appOrDomain, .name = report.name, .seconds = bucketedSeconds(report.seconds)};
    URLRequest request{.url = dependencies_.unlistedTotalsURL,
                       .httpMethod = QStringLiteral("POST"),
                       .timeoutSeconds = requestTimeoutSeconds,
                       .maximumReplyBytes = replyLimits::unlistedTotals};
    request.addHeader("Content-Type", "application/json");
    if (!urlSession_)
        urlSession_ = dependencies_.makeURLSession();
    auto uploading = urlSession_->upload(std::move(request), body.encode(), redirectGuard_);
    const URLSessionResult result = co_await std::move(uploading);
    co_return unlistedSendOutcome(result);
}

void UnlistedTimeReporter::applyOutcome(UnlistedSendOutcome outcome, const UnlistedReport& report) {
    // The queue may have changed during the request: seconds merged into the report, or the report trimmed away.
    auto& pending = state_.pending;
    const auto queued = std::ranges::find_if(pending, [&report](const auto& q) { return q.isForSameName(report); });
    if (queued != pending.end()) {
        switch (outcome) {
        case UnlistedSendOutcome::sent:
            // The time that was queued when the request began, not the bucket the service was told.
            queued->seconds -= report.seconds;
            queued->failures = 0;
            if (queued->seconds < 1)
                pending.erase(queued);
            break;
        case UnlistedSendOutcome::discard:
            pending.erase(queued);
            break;
        case UnlistedSendOutcome::rateLimited:
        case UnlistedSendOutcome::retryLater:
            break;
        case UnlistedSendOutcome::failed:
            // The count comes from the state file and may be anything up to the largest int: compared before it
            // is raised, it cannot overflow.
            if (queued->failures >= failureLimit - 1)
                pending.erase(queued);
            else
                ++queued->failures;
            break;
        }
    }
    if (pending.empty()) {
        state_.nextSendAt.reset();
        invalidateSendTimer();
    } else {
        scheduleNextSend(outcome == UnlistedSendOutcome::rateLimited ? rateLimitedGap : dependencies_.sendGap);
    }
}

} // namespace tarnwell
