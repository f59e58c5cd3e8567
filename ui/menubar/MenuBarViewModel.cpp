/*
 * Builds the popover's page models and switches between them. The main page model is made once and
 * lives as long as this model, the sign-in model follows the account's signed-in flag, and the
 * settings model exists only while its page shows. Sign-out runs as a coroutine that continues on
 * its own, and its end returns the popover to the main page.
 */
#include "ui/menubar/MenuBarViewModel.h"

#include "sync/activity/ActivityStatsStore.h"
#include "sync/activity/PendingWork.h"
#include "sync/activity/UserActivityControllerProtocol.h"
#include "sync/auth/AccountState.h"
#include "sync/auth/AuthControllerProtocol.h"
#include "tracking/configuration/Configuration.h"
#include "ui/menubar/LoginViewModel.h"
#include "ui/menubar/MainPageViewModel.h"
#include "ui/menubar/SettingsPageViewModel.h"

namespace tarnwell {

namespace {

// The sign-out's steps that outlive the window: they finish even when the popover goes during the flush, so a
// sign-out once begun always completes.
QCoro::Task<void> signOut(UserActivityControllerProtocol& controller, AccountState& account) {
    // The end of the program waits for it: a user who pressed "Log Out" is signed out at the next launch.
    const PendingWork::Hold signingOut(controller.pendingWork());
    // The flush is awaited before the statistics are reset and the credentials dropped; its
    // UploadOutcome is discarded, so a failed upload does not stop the sign-out.
    QCoro::Task<UploadOutcome> flushing = controller.stopTrackingAndFlush();
    co_await std::move(flushing);
    controller.statsStore().reset();
    controller.authController().logOut();
    account.forgetUserName();
}

} // namespace

MenuBarViewModel::MenuBarViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), userActivityController_(dependencies.userActivityController), account_(dependencies.account),
      defaults_(dependencies.defaults), configuration_(dependencies.configuration),
      desktop_(std::move(dependencies.desktop)),
      versionText_(QStringLiteral("v") + configuration_.shortVersionString().value_or(QString())) {
    // The main page's callbacks capture this; the page is a Qt child of this model, so Qt deletes
    // it with the model.
    mainPage_ = new MainPageViewModel({.statsStore = userActivityController_.statsStore(),
                                       .permissionStore = userActivityController_.automationPermissionStore(),
                                       .account = account_,
                                       .configuration = configuration_,
                                       .timerProvider = dependencies.timerProvider,
                                       .openAndCloseMenu = [this](const QUrl& url) { openAndCloseMenu(url); },
                                       .logOut = [this] { logOut(); },
                                       .accessibilitySwitch = dependencies.accessibilitySwitch},
                                      this);
    connect(&account_, &AccountState::signedInChanged, this, &MenuBarViewModel::followSignedIn);
    // Signed in at construction means there is no sign-in model until followSignedIn sees a
    // sign-out.
    if (!loggedIn())
        loginViewModel_ = makeLoginViewModel();
}

MenuBarViewModel::~MenuBarViewModel() = default;

bool MenuBarViewModel::loggedIn() const {
    return account_.isSignedIn();
}

LoginViewModel* MenuBarViewModel::makeLoginViewModel() {
    return new LoginViewModel({.userActivityController = userActivityController_,
                               .account = account_,
                               .configuration = configuration_,
                               .desktop = desktop_},
                              this);
}

// On sign-out the new sign-in model is published before loggedIn changes; on sign-in the flag
// changes first. Either way a screen bound to the model never reads it as null.
void MenuBarViewModel::followSignedIn(bool signedIn) {
    if (!signedIn) {
        loginViewModel_ = makeLoginViewModel();
        emit loginViewModelChanged();
        emit loggedInChanged();
        return;
    }
    emit loggedInChanged();
    // The sign-in that set the flag is still finishing its last steps on the model.
    loginViewModel_->deleteLater();
    loginViewModel_ = nullptr;
    emit loginViewModelChanged();
}

void MenuBarViewModel::setUpdateCommand(QAction* command) {
    if (command == updateCommand_)
        return;
    updateCommand_ = command;
    emit updateCommandChanged();
}

void MenuBarViewModel::toggleSettings() {
    // The settings button animates both ways.
    showSettingsPage(!showsSettingsPage_, true);
}

void MenuBarViewModel::dismiss() {
    // Returns to the main page without animation; nothing happens if the main page is already
    // showing.
    showSettingsPage(false, false);
}

void MenuBarViewModel::cancel() {
    if (showsSettingsPage_)
        showSettingsPage(false, true);
    else
        desktop_.toggleMenuBarExtraWindow();
}

void MenuBarViewModel::showSettingsPage(bool shown, bool animated) {
    // A request for the page already shown returns here, so no settings model is made twice and no
    // signal repeats.
    if (shown == showsSettingsPage_)
        return;
    showsSettingsPage_ = shown;
    animatesPageSwitch_ = animated;
    if (shown) {
        settingsPage_ = new SettingsPageViewModel(
            {.sensitiveCategories = userActivityController_.selectableSensitiveCategories(),
             .refreshChoices = [this] { return refreshChoices(); },
             .defaults = defaults_,
             .onBack = [this] { showSettingsPage(false, true); },
             .openLink = [this](const QUrl& url) { openAndCloseMenu(url); },
             .privacyGuideURL = configuration_.privacyGuideURL()},
            this);
        emit settingsPageChanged();
        emit showsSettingsPageChanged();
        // The refresh starts only after both signals, once the page has its model.
        settingsPage_->refreshOnAppearance();
        return;
    }
    // Hiding announces the switch before dropping the model, the reverse of the order used when
    // showing.
    emit showsSettingsPageChanged();
    // The page's own handlers may be on the stack (its back button).
    settingsPage_->deleteLater();
    settingsPage_ = nullptr;
    emit settingsPageChanged();
}

void MenuBarViewModel::logOut() {
    if (isLoggingOut_)
        return;
    isLoggingOut_ = true;
    // finishLogOut is bound to this object and runs only while it exists, but signOut itself
    // carries on regardless.
    QCoro::connect(signOut(userActivityController_, account_), this, &MenuBarViewModel::finishLogOut);
}

void MenuBarViewModel::finishLogOut() {
    // A finished sign-out returns to the main page at once, with no animation.
    showSettingsPage(false, false);
    isLoggingOut_ = false;
}

void MenuBarViewModel::openAndCloseMenu(const QUrl& url) {
    // The link opens first, then the window closes as a tray click would close it, then the
    // application is hidden.
    desktop_.openURL(url);
    desktop_.toggleMenuBarExtraWindow();
    desktop_.hideApplication();
}

void MenuBarViewModel::quit() {
    desktop_.terminate();
}

QCoro::Task<bool> MenuBarViewModel::refreshChoices() {
    // Hands back the controller's task unchanged; the settings page awaits it.
    return userActivityController_.refreshActivitySummary();
}

} // namespace tarnwell
