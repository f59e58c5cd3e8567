#include "ui/app/AppDelegate.h"

#include "sync/activity/UserActivityControllerProtocol.h"

#include <QCoreApplication>
#include <QEvent>

namespace tarnwell {

namespace {

QCoro::Task<void> flush(std::shared_ptr<UserActivityControllerProtocol> userActivityController) {
    if (!userActivityController)
        co_return;
    QCoro::Task<void> flushing = userActivityController->stopTrackingAndFlush();
    co_await std::move(flushing);
}

} // namespace

AppDelegate::AppDelegate(const Configuration& configuration, std::function<void()> replyToTerminate,
                         QObject* parent)
    : QObject(parent), configuration_(configuration), replyToTerminate_(std::move(replyToTerminate)) {}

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
    QCoro::connect(flush(userActivityController_), this, [this] { replyToTerminate_(); });
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return QObject::eventFilter(watched, event);
    applicationShouldTerminate();
    return true;
}

} // namespace tarnwell
