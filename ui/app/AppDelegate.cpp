#include "ui/app/AppDelegate.h"

#include "sync/activity/PendingWork.h"
#include "sync/activity/UserActivityControllerProtocol.h"
#include "tracking/services/TimerProviderProtocol.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <csignal>

namespace tarnwell {

namespace {

// What the quit's waiting came to: the final upload, and the sessions that the work it waited for dropped unsent.
struct QuitOutcome {
    UploadOutcome finalUpload;
    int droppedByWorkUnderWay = 0;
};

// Waits for the upload in flight and the sign-out under way, then makes the final upload.
QCoro::Task<QuitOutcome> finishWorkAndFlush(std::shared_ptr<UserActivityControllerProtocol> userActivityController) {
    const int droppedBefore = userActivityController->sessionsDroppedAtStop();
    QCoro::Task<void> settling = userActivityController->pendingWork().settled();
    co_await std::move(settling);
    // Counted before the final upload, whose own unsent sessions its outcome counts.
    const int dropped = userActivityController->sessionsDroppedAtStop() - droppedBefore;
    QCoro::Task<UploadOutcome> flushing = userActivityController->stopTrackingAndFlush();
    const UploadOutcome finalUpload = co_await std::move(flushing);
    co_return QuitOutcome{finalUpload, dropped};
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
    return reason && reason->isTimedOut ? QStringLiteral("the reply was too slow") : QStringLiteral("no connection");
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
    hasBeenAsked_ = true;
    beginTermination();
}

void AppDelegate::terminationSignalled(int signalNumber) {
    if (signalNumber == SIGHUP) {
        beginTermination();
        return;
    }
    if (hasBeenAsked_)
        cutShort(CutShort::secondRequest);
    applicationShouldTerminate();
}

void AppDelegate::terminateWithin(double secondsLeft, DesktopAction action) {
    beginTermination();
    Deadline& deadline = deadlines_.at(std::size_t(action));
    if (hasReplied_ || cutShort_ != CutShort::no || (deadline.timer && deadline.timer->isValid()))
        return;
    deadline.boundSeconds = boundBefore(secondsLeft);
    deadline.timer = timerProvider_.scheduledTimer(deadline.boundSeconds, false, [this, bound = deadline.boundSeconds] {
        boundSeconds_ = bound;
        cutShort(CutShort::atDeadline);
    });
}

void AppDelegate::desktopActionCancelled(DesktopAction action) {
    // Never inside the timer's own call: the announcement comes from the bus.
    deadlines_.at(std::size_t(action)).timer.reset();
}

double AppDelegate::boundBefore(double secondsLeft) {
    // A day at most: logind's "infinity" would overflow a timer, and nothing is that patient anyway.
    const double left = std::clamp(secondsLeft, 0.0, 86400.0);
    return left - std::min(1.0, left / 4);
}

void AppDelegate::beginTermination() {
    if (isTerminating_)
        return;
    isTerminating_ = true;
    emit terminationStarted();
    if (!userActivityController_) {
        hasReplied_ = true;
        replyToTerminate_();
        return;
    }
    QCoro::connect(finishWorkAndFlush(userActivityController_), this,
                   [this](const QuitOutcome& outcome) { reply(outcome.finalUpload, outcome.droppedByWorkUnderWay); });
}

void AppDelegate::cutShort(CutShort reason) {
    if (cutShort_ != CutShort::no || hasReplied_ || !userActivityController_)
        return;
    cutShort_ = reason;
    // Stopped, not destroyed: this may run inside a timer's own call, and the cancelled work may reply from here.
    invalidateDeadlines();
    userActivityController_->cancelRequests();
}

void AppDelegate::invalidateDeadlines() {
    for (const Deadline& deadline : deadlines_)
        if (deadline.timer)
            deadline.timer->invalidate();
}

void AppDelegate::reply(const UploadOutcome& outcome, int droppedByWorkUnderWay) {
    hasReplied_ = true;
    invalidateDeadlines();
    const bool isUnsent =
        outcome.kind == UploadOutcome::Kind::failed || outcome.kind == UploadOutcome::Kind::cancelled ||
        outcome.kind == UploadOutcome::Kind::skippedInFlight || outcome.kind == UploadOutcome::Kind::encodingFailed;
    const int unsent = (isUnsent ? outcome.sessionCount : 0) + droppedByWorkUnderWay;
    const QString left = sessions(unsent) + QStringLiteral(" not sent");
    QString line;
    switch (outcome.kind) {
    case UploadOutcome::Kind::sent:
        line = unsent ? QStringLiteral("Final upload: %1 sent, %2.").arg(sessions(outcome.sessionCount), left)
                      : QStringLiteral("Final upload: %1 sent.").arg(sessions(outcome.sessionCount));
        break;
    case UploadOutcome::Kind::nothingToSend:
        line = unsent ? QStringLiteral("Final upload: nothing left to send, %1.").arg(left)
                      : QStringLiteral("Final upload: nothing to send.");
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
    const bool isCancelled = isUnsent && outcome.kind != UploadOutcome::Kind::encodingFailed;
    if (isCancelled && cutShort_ == CutShort::atDeadline)
        line = QStringLiteral("Final upload cut short after %1 s by the desktop's deadline: %2.")
                   .arg(QString::number(boundSeconds_), left);
    else if (isCancelled && cutShort_ == CutShort::secondRequest)
        line = QStringLiteral("Final upload stopped by a second quit request: %1.").arg(left);
    qInfo("%s", qPrintable(line));
    replyToTerminate_();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return QObject::eventFilter(watched, event);
    // The desktop's own request (the session ending, the last window closed) starts the quit, never cuts it short.
    beginTermination();
    return true;
}

} // namespace tarnwell
