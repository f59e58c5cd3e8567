#pragma once

#include "sync/auth/AuthController.h"
#include "ui/app/StatusBarIconState.h"

#include <functional>
#include <memory>

namespace tarnwell {

class AccountState;
class AppDelegate;
class CrashReporter;
class UserActivityControllerProtocol;
class UserDefaults;

// The application's start-up: builds the sign-in, the coordinator and the icon state once, in the start-up order, and
// keeps them for the life of the process; the composition root gives it everything else. After start-up it changes
// nothing: the scene follows the account's state and the icon state, sign-in and sign-out happen in the window, and
// quitting goes through the delegate. Main thread only.
class TarnwellApp final {
public:
    struct Dependencies {
        AppDelegate& appDelegate;
        AccountState& account;
        UserDefaults& defaults;
        const Configuration& configuration;
        std::shared_ptr<KeychainHelperProtocol> keychainHelper;
        // The network session of the sign-in, which the coordinator's clients share.
        std::shared_ptr<URLSessionProtocol> urlSession;
        // Builds the coordinator with everything it drives.
        std::function<std::shared_ptr<UserActivityControllerProtocol>(std::shared_ptr<AuthController>)>
            makeUserActivityController;
        // Makes the application start when the user logs in; the reason when that failed.
        std::function<std::optional<QString>()> registerLoginItem;
    };

    // Runs the start-up: tracking has started when a token was at hand.
    explicit TarnwellApp(Dependencies dependencies);
    ~TarnwellApp();

    AuthController& authController() { return *authController_; }
    UserActivityControllerProtocol& userActivityController() { return *userActivityController_; }
    StatusBarIconState& statusBarIconState() { return *statusBarIconState_; }

private:
    // A user marked as signed in without a name is signed out: the window could not say who is signed in.
    static void reconcileLoginState(AuthControllerProtocol& authController, AccountState& account);
    // The login item is registered at the first launch only: the flag is set whether the registration worked or not,
    // so it is never tried again, and a failure is dropped without a message.
    static void registerLoginItemAtFirstLaunch(UserDefaults& defaults,
                                               const std::function<std::optional<QString>()>& registerLoginItem);
    // A random id of this installation, kept once stored.
    static void ensureDeviceId(UserDefaults& defaults);

    std::shared_ptr<AuthController> authController_;
    std::shared_ptr<UserActivityControllerProtocol> userActivityController_;
    std::unique_ptr<StatusBarIconState> statusBarIconState_;
    // Only set in production; it receives the error reports for as long as it lives.
    std::shared_ptr<CrashReporter> crashReporter_;
};

} // namespace tarnwell
