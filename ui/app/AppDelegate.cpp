#include "ui/app/AppDelegate.h"

#include "sync/activity/PendingWork.h"
#include "sync/activity/UserActivityControllerProtocol.h"
#include "tracking/services/TimerProviderProtocol.h"

#include <QCoreApplication>
#include <QEvent>

#include <csignal>

namespace tarnwell {

namespace {

// Waits for the upload in flight and the sign-out under way, then makes the final upload.
QCoro::Task<UploadOutcome> finishWorkAndFlush(std::shared_ptr<UserActivityControllerProtocol> userActivityController) {
    QCoro::Task<void> settling = userActivityController->pendingWork().settled();
    co_await std::move(settling);
    QCoro::Task<UploadOutcome> flushing = userActivityController->stopTrackingAndFlush();
    co_return co_await std::move(flushing);
}

QString sessions(int count) {
    return count == 1 ? QStringLiteral("1 session") : QStringLiteral("%1 sessions").arg(count);
}

// Why an upload failed, in words of our own: the service's message is outside text, not for a terminal.
QString failureText(const std::optional<APIFailureReason>& reason) {
    switch (reason ? reason->reasonCase : APIFailureReason::networkUnavailable) {
    case APIFailureReason::message:
        return QStringLiteral("the service refused it");
    case APIFailureReason::notAuthenticated:
        return QStringLiteral("not signed in");
    case APIFailureReason::serverError:
        return QStringLiteral("server error");
    case APIFailureReason::networkUnavailable:
        break;
    }
    return QStringLiteral("no connection");
}

} // namespace

AppDelegate::AppDelegate(const Configuration& configuration, TimerProviderProtocol& timerProvider,
                         std::function<void()> replyToTerminate, QObject* parent)
    : QObject(parent), configuration_(configuration), timerProvider_(timerProvider),
      replyToTerminate_(std::move(replyToTerminate)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setUserActivityController(std::shared_ptr<UserActivityControllerProtocol> userActivityController) {
    userActivityController_ = std::move(userActivityController);
}

StandardUpdaterController& AppDelegate::updaterController() {
    if (!updaterController_)
        updaterController_ = std::make_unique<StandardUpdaterController>(true, configuration_);
    return *updaterController_;
}

CheckForUpdatesViewModel& AppDelegate::checkForUpdatesViewModel() {
    if (!checkForUpdatesViewModel_)
        checkForUpdatesViewModel_ = std::make_unique<CheckForUpdatesViewModel>(updaterController().updater());
    return *checkForUpdatesViewModel_;
}

void AppDelegate::applicationShouldTerminate() {
    if (isTerminating_)
        return;
    isTerminating_ = true;
    emit terminationStarted();
    if (!userActivityController_) {
        replyToTerminate_();
        return;
    }
    bound_ = timerProvider_.scheduledTimer(finalUploadBoundSeconds, false, [this] { cutShort(CutShort::timedOut); });
    QCoro::connect(finishWorkAndFlush(userActivityController_), this,
                   [this](const UploadOutcome& outcome) { reply(outcome); });
}

void AppDelegate::terminationSignalled(int signalNumber) {
    if (signalNumber != SIGHUP) {
        if (hasBeenSignalled_ && isTerminating_)
            cutShort(CutShort::secondRequest);
        hasBeenSignalled_ = true;
    }
    applicationShouldTerminate();
}

void AppDelegate::cutShort(CutShort reason) {
    if (cutShort_ != CutShort::no || !userActivityController_)
        return;
    cutShort_ = reason;
    // Stopped, not destroyed: this may run inside the timer's own call, and the cancelled work may reply from here.
    bound_->invalidate();
    userActivityController_->cancelRequests();
}

void AppDelegate::reply(const UploadOutcome& outcome) {
    bound_->invalidate();
    const QString left = sessions(outcome.sessionCount) + QStringLiteral(" not sent");
    QString line;
    switch (outcome.kind) {
    case UploadOutcome::Kind::sent:
        line = QStringLiteral("Final upload: %1 sent.").arg(sessions(outcome.sessionCount));
        break;
    case UploadOutcome::Kind::nothingToSend:
        line = QStringLiteral("Final upload: nothing to send.");
        break;
    case UploadOutcome::Kind::failed:
        line = QStringLiteral("Final upload failed (%1): %2.").arg(failureText(outcome.reason), left);
        break;
    case UploadOutcome::Kind::encodingFailed:
        line = QStringLiteral("Final upload failed (the sessions could not be encoded): %1.").arg(left);
        break;
    case UploadOutcome::Kind::skippedInFlight:
    case UploadOutcome::Kind::cancelled:
        line = QStringLiteral("Final upload not made: %1.").arg(left);
        break;
    }
    // Cancelled requests fail like lost connections: say why they were cancelled.
    const bool isUnsent = outcome.kind == UploadOutcome::Kind::failed ||
                          outcome.kind == UploadOutcome::Kind::cancelled ||
                          outcome.kind == UploadOutcome::Kind::skippedInFlight;
    if (isUnsent && cutShort_ == CutShort::timedOut)
        line = QStringLiteral("Final upload timed out after %1 s: %2.").arg(finalUploadBoundSeconds).arg(left);
    else if (isUnsent && cutShort_ == CutShort::secondRequest)
        line = QStringLiteral("Final upload stopped by a second quit request: %1.").arg(left);
    qInfo("%s", qPrintable(line));
    replyToTerminate_();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return QObject::eventFilter(watched, event);
    applicationShouldTerminate();
    return true;
}

} // namespace tarnwell
