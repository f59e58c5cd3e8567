#include "ui/app/CompositionRoot.h"

#include "platform/autostart/AutostartEntry.h"
#include "platform/dbus/AccessibilitySwitch.h"
#include "platform/dbus/LogindShutdownMonitor.h"
#include "platform/instance/SingleInstance.h"
#include "platform/keychain/KeychainHelper.h"
#include "platform/linux/LinuxTrackingPlatform.h"
#include "platform/process/DisplayConnectionLoss.h"
#include "platform/process/QuitSignals.h"
#include "platform/process/SessionManagerLoss.h"
#include "sync/activity/UserActivityControllerFactory.h"
#include "sync/auth/AccountState.h"
#include "sync/network/QtURLSession.h"
#include "tracking/configuration/ApplicationId.h"
#include "tracking/configuration/Configuration.h"
#include "tracking/configuration/UserDefaults.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/DesktopDeadlines.h"
#include "ui/app/MenuBarExtra.h"
#include "ui/app/TarnwellApp.h"
#include "ui/theme/FontRegistry.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDesktopServices>

namespace tarnwell {

CompositionRoot::CompositionRoot(SingleInstance& instance) : configuration_(Configuration::shared()) {
    FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory());
    defaults_ = std::make_unique<UserDefaults>();
    account_ = std::make_unique<AccountState>(*defaults_);
    platform_ = std::make_unique<LinuxTrackingPlatform>(currentDesktopSession(), NotificationCenter::workspace(),
                                                        QDBusConnection::sessionBus(), QDBusConnection::systemBus());
    appDelegate_ = std::make_unique<AppDelegate>(configuration_, platform_->timerProvider(), [this] {
        // While the start-up runs, the event loop has not begun, and an exit now would be lost (or would end the
        // keychain's wait, which turns a loop of its own): the start-up stops instead, and main returns 0. Without a
        // display the process ends from the loop that the display's loss turns, whenever that came.
        if (isStarted_ || (displayLoss_ && displayLoss_->hasLostDisplay()))
            QCoreApplication::exit(0);
        else
            hasEndedDuringStartUp_ = true;
    });
    // The quit path is in place before the start-up waits for the keychain, so that a termination signal or a desktop
    // quit in that wait ends the program through it, and a launch asking for the window is kept until there is one.
    QCoreApplication::instance()->installEventFilter(appDelegate_.get());
    // A launch during the final upload waits for this process to end and runs in its place.
    QObject::connect(appDelegate_.get(), &AppDelegate::terminationStarted, &instance, &SingleInstance::quitStarted);
    quitSignals_ = QuitSignals::install();
    if (quitSignals_)
        QObject::connect(quitSignals_.get(), &QuitSignals::quitRequested, appDelegate_.get(),
                         &AppDelegate::terminationSignalled);
    shutdownMonitor_ = std::make_unique<LogindShutdownMonitor>(QDBusConnection::systemBus());
    connectDesktopDeadlines(*shutdownMonitor_, *appDelegate_);
    // The display gone (the X server or the compositor ended, as at many logouts): the quit runs without it, within
    // the time a shutdown gives. Its deadline is its own: no shutdown called off afterwards takes it away.
    displayLoss_ = DisplayConnectionLoss::install();
    SessionManagerLoss::install();
    if (displayLoss_)
        QObject::connect(displayLoss_.get(), &DisplayConnectionLoss::displayLost, appDelegate_.get(), [this] {
            appDelegate_->terminateWithin(shutdownMonitor_->inhibitDelaySeconds(),
                                          AppDelegate::DesktopAction::displayLost);
        });
    activationConnection_ = QObject::connect(&instance, &SingleInstance::activationRequested, &instance, [this] {
        if (scene_)
            scene_->showWindow();
        else
            isActivationPending_ = true;
    });

    // The start-up reads the tokens, which the Secret Service gives off the main thread: the event loop turns while
    // they come, and a keyring that does not answer delays the start by the keychain's short time-out at most.
    keychainHelper_ = std::make_shared<KeychainHelper>(configuration_);
    QCoro::waitFor(keychainHelper_->load());
    if (hasEndedDuringStartUp_)
        return;

    tarnwell_ = std::make_unique<TarnwellApp>(TarnwellApp::Dependencies{
        .appDelegate = *appDelegate_,
        .account = *account_,
        .defaults = *defaults_,
        .configuration = configuration_,
        .keychainHelper = keychainHelper_,
        .urlSession = std::make_shared<QtURLSession>(),
        .makeUserActivityController =
            [this](std::shared_ptr<AuthController> authController) -> std::shared_ptr<UserActivityControllerProtocol> {
            return makeUserActivityController(std::move(authController), *defaults_, platform_->trackingPlatform(),
                                              configuration_);
        },
        .registerLoginItem = &CompositionRoot::registerLoginItem,
    });

    accessibilitySwitch_ = std::make_unique<AccessibilitySwitch>(QDBusConnection::sessionBus());
    scene_ = std::make_unique<MenuBarExtra>(MenuBarExtra::Dependencies{
        .userActivityController = tarnwell_->userActivityController(),
        .account = *account_,
        .defaults = *defaults_,
        .configuration = configuration_,
        .timerProvider = platform_->timerProvider(),
        .statusBarIconState = tarnwell_->statusBarIconState(),
        .appDelegate = *appDelegate_,
        .openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); },
        .accessibilitySwitch = *accessibilitySwitch_,
        .sessionBus = QDBusConnection::sessionBus(),
    });
    if (isActivationPending_)
        scene_->showWindow();
    isStarted_ = true;
}

CompositionRoot::~CompositionRoot() {
    QObject::disconnect(activationConnection_);
}

std::optional<QString> CompositionRoot::registerLoginItem() {
    return AutostartEntry(QLatin1String(applicationId), QStringLiteral("Tarnwell"),
                          QCoreApplication::applicationFilePath())
        .install();
}

} // namespace tarnwell
