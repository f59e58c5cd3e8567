#include "ui/menubar/LoginViewModel.h"

#include "sync/activity/UserActivityControllerProtocol.h"
#include "sync/auth/AccountState.h"
#include "sync/auth/AuthControllerProtocol.h"
#include "tracking/configuration/Configuration.h"

#include <QTextBoundaryFinder>

namespace tarnwell {

namespace {

constexpr int minimumUsernameLength = 3;
constexpr int minimumPasswordLength = 8;

// Characters as the user sees them: a letter with its combining marks, or an emoji with its modifiers, is one.
int perceivedLength(const QString& text) {
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    int length = 0;
    while (boundaries.toNextBoundary() != -1)
        ++length;
    return length;
}

// The service's web address as people write it: its host without a leading "www.".
QString webDomain(const QUrl& rootURL) {
    const QString host = rootURL.host();
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

} // namespace

LoginViewModel::LoginViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), userActivityController_(dependencies.userActivityController),
      authController_(dependencies.userActivityController.authController()), account_(dependencies.account),
      configuration_(dependencies.configuration), desktop_(std::move(dependencies.desktop)),
      subtitleText_(tr("Your %1 account").arg(webDomain(configuration_.rootURL()))) {}

void LoginViewModel::setUsername(const QString& username) {
    if (username == username_)
        return;
    const bool couldSubmit = canSubmit();
    username_ = username;
    emit usernameChanged();
    if (canSubmit() != couldSubmit)
        emit canSubmitChanged();
}

void LoginViewModel::setPassword(const QString& password) {
    if (password == password_)
        return;
    const bool couldSubmit = canSubmit();
    password_ = password;
    emit passwordChanged();
    if (canSubmit() != couldSubmit)
        emit canSubmitChanged();
}

bool LoginViewModel::canSubmit() const {
    return perceivedLength(username_) >= minimumUsernameLength &&
           perceivedLength(password_) >= minimumPasswordLength;
}

QUrl LoginViewModel::forgotPasswordURL() const {
    return configuration_.forgotPasswordURL();
}

QUrl LoginViewModel::rootURL() const {
    return configuration_.rootURL();
}

void LoginViewModel::logIn() {
    if (isLoggingIn_)
        return;
    setLoggingIn(true);
    setResponseText(QString());
    // The field stays editable during the sign-in: the account to remember is the one the service accepted.
    const QString sentUsername = username_;
    QCoro::connect(authController_.logIn(sentUsername, password_, userActivityController_), this,
                   [this, sentUsername](const LogInResult& result) { finishLogIn(sentUsername, result); });
}

void LoginViewModel::finishLogIn(const QString& sentUsername, const LogInResult& result) {
    if (const auto* error = std::get_if<AuthenticationError>(&result)) {
        setResponseText(error->errorDescription());
    } else {
        account_.setUserName(sentUsername);
        // The popover follows the signed-in flag and replaces this screen; the model goes on a later turn.
        authController_.setLoggedIn(true);
    }
    setPassword(QString());
    setLoggingIn(false);
}

void LoginViewModel::dismiss() {
    setResponseText(QString());
}

void LoginViewModel::openAndCloseMenu(const QUrl& url) {
    desktop_.openURL(url);
    desktop_.toggleMenuBarExtraWindow();
}

void LoginViewModel::minimize() {
    desktop_.minimizeWindow();
}

void LoginViewModel::quit() {
    desktop_.terminate();
}

void LoginViewModel::setResponseText(const QString& responseText) {
    if (responseText == responseText_)
        return;
    responseText_ = responseText;
    emit responseTextChanged();
}

void LoginViewModel::setLoggingIn(bool isLoggingIn) {
    if (isLoggingIn == isLoggingIn_)
        return;
    isLoggingIn_ = isLoggingIn;
    emit isLoggingInChanged();
}

} // namespace tarnwell
