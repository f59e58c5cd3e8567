#pragma once

#include "ui/menubar/DesktopActions.h"
#include "ui/menubar/LoginViewModel.h"
#include "ui/menubar/MainPageViewModel.h"
#include "ui/menubar/SettingsPageViewModel.h"

#include <QAction>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

class AccessibilitySwitchProtocol;
class AccountState;
class Configuration;
class TimerProviderProtocol;
class UserActivityControllerProtocol;
class UserDefaults;

// The popover: the sign-in screen while nobody is signed in, otherwise the banner over the main page and, on
// demand, the settings page. It follows the account's signed-in flag, makes each screen's model when the screen appears
// and drops it when the screen goes, runs the sign-out flow one at a time, and returns to the main page whenever the
// window is dismissed. Main thread only.
class MenuBarViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    // The account's stored signed-in flag.
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(bool showsSettingsPage READ showsSettingsPage NOTIFY showsSettingsPageChanged)
    // Whether the last page switch is to be animated: the settings button and the back button animate, a dismissal
    // and the sign-out switch at once.
    Q_PROPERTY(bool animatesPageSwitch READ animatesPageSwitch NOTIFY showsSettingsPageChanged)
    // "v" and the installed version.
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    // Set exactly while nobody is signed in: a fresh one at every sign-out. It is made before the flag is announced
    // as false and dropped after it is announced as true, so a screen showing it never sees it missing.
    Q_PROPERTY(LoginViewModel* loginViewModel READ loginViewModel NOTIFY loginViewModelChanged)
    Q_PROPERTY(MainPageViewModel* mainPage READ mainPage CONSTANT)
    // Set while the settings page is shown, in the same order as the sign-in screen's model.
    Q_PROPERTY(SettingsPageViewModel* settingsPage READ settingsPage NOTIFY settingsPageChanged)
    // The application's "Check for Updates…" command where the window is to offer it (the account menu): set while
    // the desktop has no tray, whose menu holds it otherwise; none before the application gives it.
    Q_PROPERTY(QAction* updateCommand READ updateCommand NOTIFY updateCommandChanged)

public:
    struct Dependencies {
        UserActivityControllerProtocol& userActivityController;
        AccountState& account;
        // The settings page's privacy choices.
        UserDefaults& defaults;
        const Configuration& configuration;
        TimerProviderProtocol& timerProvider;
        DesktopActions desktop;
        // The session's accessibility, which the main page's browser warnings switch on.
        AccessibilitySwitchProtocol& accessibilitySwitch;
    };

    explicit MenuBarViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~MenuBarViewModel() override;

    bool loggedIn() const;
    bool showsSettingsPage() const { return showsSettingsPage_; }
    bool animatesPageSwitch() const { return animatesPageSwitch_; }
    const QString& versionText() const { return versionText_; }
    LoginViewModel* loginViewModel() const { return loginViewModel_; }
    MainPageViewModel* mainPage() const { return mainPage_; }
    SettingsPageViewModel* settingsPage() const { return settingsPage_; }
    // True from logOut() until its last step.
    bool isLoggingOut() const { return isLoggingOut_; }
    QAction* updateCommand() const { return updateCommand_; }
    // `command` must outlive the model or be taken back first; nullptr takes it back.
    void setUpdateCommand(QAction* command);

    // The banner's settings button: shows or hides the settings page.
    Q_INVOKABLE void toggleSettings();
    // The window stopped being the active window: the next opening shows the main page.
    Q_INVOKABLE void dismiss();
    // Escape: the settings page goes back to the main page, as its back button does; from any other page the window
    // closes as a click on the tray icon closes it (a window without an icon stays, as nothing could bring it back).
    Q_INVOKABLE void cancel();
    // Flushes and stops tracking, resets the statistics, signs out and forgets the account's name, then shows the main
    // page for the next sign-in. A request while one runs does nothing.
    Q_INVOKABLE void logOut();
    // Opens the page in the browser, closes the menu-bar window and puts the application away.
    Q_INVOKABLE void openAndCloseMenu(const QUrl& url);
    // The banner's "Quit".
    Q_INVOKABLE void quit();

    // Refreshes the summary, and through it both privacy settings; true when the reply was applied.
    QCoro::Task<bool> refreshChoices();

signals:
    void loggedInChanged();
    void loginViewModelChanged();
    void showsSettingsPageChanged();
    void settingsPageChanged();
    void updateCommandChanged();

private:
    void finishLogOut();
    LoginViewModel* makeLoginViewModel();
    void showSettingsPage(bool shown, bool animated);
    void followSignedIn(bool signedIn);

    UserActivityControllerProtocol& userActivityController_;
    AccountState& account_;
    UserDefaults& defaults_;
    const Configuration& configuration_;
    DesktopActions desktop_;
    QString versionText_;
    bool isLoggingOut_ = false;
    bool showsSettingsPage_ = false;
    bool animatesPageSwitch_ = false;
    LoginViewModel* loginViewModel_ = nullptr;
    MainPageViewModel* mainPage_ = nullptr;
    SettingsPageViewModel* settingsPage_ = nullptr;
    QPointer<QAction> updateCommand_;
};

} // namespace tarnwell
