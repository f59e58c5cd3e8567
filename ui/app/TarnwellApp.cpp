/*
 * Starts the app's services in order: first the auth controller, then the activity controller
 * built from it, then the icon state that reads that controller's stores. It then hands the
 * activity controller to the delegate and squares a stored login with the account. After that it
 * starts crash reporting, registers the login item on the first launch only, and makes sure a
 * device id exists. Finally, it begins tracking if an access token loads.
 */
#include "ui/app/TarnwellApp.h"

#include "platform/crash/CrashReporterStart.h"
#include "sync/activity/UserActivityControllerProtocol.h"
#include "sync/auth/AccountState.h"
#include "tracking/configuration/UserDefaults.h"
#include "ui/app/AppDelegate.h"

#include <QUuid>

namespace tarnwell {

namespace {

const QString launchedBeforeKey = QStringLiteral("LaunchedBefore");
const QString deviceIdKey = QStringLiteral("DeviceId");

} // namespace

TarnwellApp::TarnwellApp(Dependencies dependencies) {
    UserDefaults& defaults = dependencies.defaults;
    authController_ = std::make_shared<AuthController>(dependencies.keychainHelper, dependencies.account, defaults,
                                                       dependencies.urlSession, dependencies.configuration);
    userActivityController_ = dependencies.makeUserActivityController(authController_);
    statusBarIconState_ = std::make_unique<StatusBarIconState>(userActivityController_->statsStore(),
                                                               userActivityController_->automationPermissionStore());
    dependencies.appDelegate.setUserActivityController(userActivityController_);
    reconcileLoginState(*authController_, dependencies.account);
    crashReporter_ = startCrashReporterIfProduction(dependencies.configuration);
    registerLoginItemAtFirstLaunch(defaults, dependencies.registerLoginItem);
    ensureDeviceId(defaults);
    if (authController_->loadAccessToken(false, *dependencies.keychainHelper))
        userActivityController_->startTracking();
}

TarnwellApp::~TarnwellApp() = default;

void TarnwellApp::reconcileLoginState(AuthControllerProtocol& authController, AccountState& account) {
    // value_or(QString()) makes a missing user name count as an empty one, so either case triggers
    // the logout. A controller that is not logged in is left alone.
    if (!authController.loggedIn() || !account.userName().value_or(QString()).isEmpty())
        return;
    authController.logOut();
    account.forgetUserName();
}

void TarnwellApp::registerLoginItemAtFirstLaunch(UserDefaults& defaults,
                                                 const std::function<std::optional<QString>()>& registerLoginItem) {
    if (defaults.boolValue(launchedBeforeKey).value_or(false))
        return;
    // Dropped: a user who removed the entry, or a folder it cannot be written to, is not asked about it again.
    (void)registerLoginItem();
    // Set after the attempt whatever its outcome, so registration is only ever tried on the first
    // launch.
    defaults.setBool(launchedBeforeKey, true);
}

void TarnwellApp::ensureDeviceId(UserDefaults& defaults) {
    if (defaults.string(deviceIdKey))
        return;
    // A fresh random UUID in upper case without braces, as 8-4-4-4-12 hex groups joined by
    // hyphens. It is written only when no value is stored, so the id stays fixed across launches.
    defaults.setString(deviceIdKey, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

} // namespace tarnwell
