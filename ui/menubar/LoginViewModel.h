#pragma once

#include "sync/auth/AuthControllerProtocol.h"
#include "ui/menubar/DesktopActions.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

class AccountState;
class Configuration;
class UserActivityControllerProtocol;

// The sign-in screen's state and actions: the typed e-mail and password, the failure message, whether a sign-in is
// under way, and the screen's buttons and links. Made by the popover while nobody is signed in and dropped once
// somebody is. Main thread only.
class LoginViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the popover")
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    // The last sign-in's failure message; empty while there is none.
    Q_PROPERTY(QString responseText READ responseText NOTIFY responseTextChanged)
    // True from logIn() until its outcome is applied.
    Q_PROPERTY(bool isLoggingIn READ isLoggingIn NOTIFY isLoggingInChanged)
    // At least 3 user-perceived characters of user name and 8 of password, untrimmed.
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    // "Your <service domain> account", the domain being the service's host without a leading "www.".
    Q_PROPERTY(QString subtitleText READ subtitleText CONSTANT)
    // The service's password-reset page.
    Q_PROPERTY(QUrl forgotPasswordURL READ forgotPasswordURL CONSTANT)
    // The service's home page, where an account is made.
    Q_PROPERTY(QUrl rootURL READ rootURL CONSTANT)

public:
    struct Dependencies {
        UserActivityControllerProtocol& userActivityController;
        AccountState& account;
        const Configuration& configuration;
        DesktopActions desktop;
    };

    explicit LoginViewModel(Dependencies dependencies, QObject* parent = nullptr);

    const QString& username() const { return username_; }
    void setUsername(const QString& username);
    const QString& password() const { return password_; }
    void setPassword(const QString& password);
    const QString& responseText() const { return responseText_; }
    bool isLoggingIn() const { return isLoggingIn_; }
    bool canSubmit() const;
    const QString& subtitleText() const { return subtitleText_; }
    QUrl forgotPasswordURL() const;
    QUrl rootURL() const;

    // Signs in with the typed texts. A call while a sign-in runs returns at once. On success the name that was sent
    // is stored as the account's name and the account is marked signed in; on failure its message is shown. The
    // password is cleared either way.
    Q_INVOKABLE void logIn();
    // The window was dismissed: the failure message goes.
    Q_INVOKABLE void dismiss();
    // Opens the page in the browser, then closes the menu-bar window.
    Q_INVOKABLE void openAndCloseMenu(const QUrl& url);
    // The header's minimise button: puts the menu-bar window away (closed under the tray icon, minimised without).
    Q_INVOKABLE void minimize();
    // The header's quit button.
    Q_INVOKABLE void quit();

signals:
    void usernameChanged();
    void passwordChanged();
    void responseTextChanged();
    void isLoggingInChanged();
    void canSubmitChanged();

private:
    // Applies a sign-in's outcome; `sentUsername` is the name the service was asked about.
    void finishLogIn(const QString& sentUsername, const LogInResult& result);
    void setResponseText(const QString& responseText);
    void setLoggingIn(bool isLoggingIn);

    UserActivityControllerProtocol& userActivityController_;
    AuthControllerProtocol& authController_;
    AccountState& account_;
    const Configuration& configuration_;
    DesktopActions desktop_;
    QString subtitleText_;
    QString username_;
    QString password_;
    QString responseText_;
    bool isLoggingIn_ = false;
};

} // namespace tarnwell
