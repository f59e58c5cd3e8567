#include "sync/auth/AuthController.h"

#include "sync/DecodingError.h"
#include "sync/activity/UserActivityControllerProtocol.h"
#include "sync/auth/AccountState.h"
#include "sync/auth/AuthRequest.h"
#include "sync/auth/AuthToken.h"
#include "sync/auth/TokenEndpointRequest.h"
#include "sync/auth/TokenText.h"
#include "sync/network/AwaitUploadTask.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/privacy/PrivacySettings.h"
#include "tracking/configuration/UserDefaults.h"

#include <QCryptographicHash>

namespace tarnwell {

namespace {

// A privacy setting's value key, its unsynced flag and the marker naming the account its pending change belongs to.
struct PreferenceGroup {
    QLatin1String value;
    QLatin1String unsyncedFlag;
    QLatin1String accountMarker;
};

// In the order they are handled.
const PreferenceGroup preferenceGroups[] = {
    {QLatin1String(privacyKeys::shareUnlistedTime), QLatin1String(privacyKeys::shareUnlistedTimeUnsynced),
     QLatin1String(privacyKeys::shareUnlistedTimeUnsyncedAccount)},
    {QLatin1String(privacyKeys::sensitiveCategoryOptIns), QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsynced),
     QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsyncedAccount)},
};

// At sign-out: a pending change of a named user is marked as that user's; a change already marked keeps its owner;
// anything else is dropped, the service sends a confirmed value again after the next sign-in.
void markUnsyncedPreference(UserDefaults& defaults, const std::optional<QString>& username,
                            const PreferenceGroup& keys) {
    if (defaults.string(keys.accountMarker))
        return;
    if (defaults.boolValue(keys.unsyncedFlag).value_or(false) && username && !username->isEmpty()) {
        defaults.setString(keys.accountMarker, AuthController::accountHash(*username));
        return;
    }
    defaults.remove(keys.value);
    defaults.remove(keys.unsyncedFlag);
    defaults.remove(keys.accountMarker);
}

// At sign-in: a pending change survives only when the account that left it signs in again.
void reconcileUnsyncedPreference(UserDefaults& defaults, const QString& username, const PreferenceGroup& keys) {
    if (defaults.string(keys.accountMarker) != AuthController::accountHash(username)) {
        defaults.remove(keys.value);
        defaults.remove(keys.unsyncedFlag);
    }
    defaults.remove(keys.accountMarker);
}

AuthenticationError::Case failureForStatus(int status) {
    if (status == 401)
        return AuthenticationError::tokenAuthenticationIssue;
    if (status == 400)
        return AuthenticationError::invalidLoginDetails;
    if (status >= 300 && status <= 399)
        return AuthenticationError::unexpectedRedirect;
    if (status >= 400 && status <= 499)
        return AuthenticationError::requestRejected;
    return AuthenticationError::serverUnavailable;
}

} // namespace

AuthController::AuthController(std::shared_ptr<KeychainHelperProtocol> keychainHelper, AccountState& account,
                               UserDefaults& defaults, std::shared_ptr<URLSessionProtocol> urlSession,
                               const Configuration& configuration)
    : loginURL_(configuration.tokenURL()), keychainHelper_(std::move(keychainHelper)),
      urlSession_(std::move(urlSession)), clientId_(configuration.apiClientID()),
      clientSecret_(configuration.apiClientSecret()), account_(account), defaults_(defaults) {
    setLoggedIn(loadAccessToken(true, *keychainHelper_));
}

bool AuthController::loggedIn() const {
    return account_.isSignedIn();
}

void AuthController::setLoggedIn(bool loggedIn) {
    account_.setSignedIn(loggedIn);
}

bool AuthController::loadAccessToken(bool forceReload, KeychainHelperProtocol& keychainHelper) {
    if (!forceReload && authToken_)
        return true;
    authToken_ = keychainHelper.readData(QLatin1String(KeychainHelperProtocol::accessTokenItemName),
                                         keychainHelper.accountName());
    return authToken_.has_value();
}

std::optional<QString> AuthController::accessToken() {
    if (!authToken_)
        authToken_ = keychainHelper_->readData(QLatin1String(KeychainHelperProtocol::accessTokenItemName),
                                               keychainHelper_->accountName());
    return authToken_ ? tokenText(*authToken_) : std::nullopt;
}

QCoro::Task<LogInResult> AuthController::logIn(QString username, QString password,
                                               UserActivityControllerProtocol& userActivityController) {
    const quint64 generation = ++tokenGeneration_;
    const LifetimeGuard::Watch alive = lifetime_.watch();
    // Built here rather than kept, so the password does not outlive the request.
    const AuthRequest body{
        .username = username, .password = password, .clientId = clientId_, .clientSecret = clientSecret_};
    // g++ 12 mishandles temporaries with destructors inside a co_await expression, so the task is made first.
    QCoro::Task<URLSessionResult> sending =
        awaitUploadTask(*urlSession_, tokenEndpointRequest(loginURL_), body.encode(), CrossHostRedirectGuard::shared());
    const URLSessionResult reply = co_await std::move(sending);
    // A sign-out or a newer sign-in came meanwhile, or the controller was dropped: this reply's tokens belong to no
    // current sign-in. It ends like a cancelled request.
    if (!alive || generation != tokenGeneration_)
        co_return AuthenticationError(AuthenticationError::networkConnectionFailure);

    LogInResult result = handleLoginResponse(reply);
    if (std::holds_alternative<QString>(result)) {
        for (const PreferenceGroup& group : preferenceGroups)
            reconcileUnsyncedPreference(defaults_, username, group);
        userActivityController.startTracking();
    }
    co_return result;
}

LogInResult AuthController::handleLoginResponse(const URLSessionResult& reply) {
    if (reply.error)
        return AuthenticationError(AuthenticationError::networkConnectionFailure);
    if (reply.response && reply.response->statusCode) {
        const int status = *reply.response->statusCode;
        if (status < 200 || status > 299)
            return AuthenticationError(failureForStatus(status));
    }
    if (const std::optional<AuthenticationError> failure = storeTokens(reply))
        return *failure;
    return QStringLiteral("Successfully logged in");
}

std::optional<AuthenticationError> AuthController::storeTokens(const URLSessionResult& reply) {
    AuthToken token;
    try {
        // A body cut off at its limit throws here: it is a reply that cannot be read, not one without a token.
        const QByteArray& data = reply.decodableData();
        if (data.isEmpty())
            return AuthenticationError(AuthenticationError::noResponseToken);
        token = AuthToken::decode(data);
    } catch (const DecodingError&) {
        return AuthenticationError(AuthenticationError::decodeTokenError);
    }
    if (!token.accessToken || token.accessToken->isEmpty())
        return AuthenticationError(AuthenticationError::decodeTokenError);

    saveAccessToken(*token.accessToken);
    if (token.refreshToken) {
        saveRefreshToken(*token.refreshToken);
    } else {
        // A refresh token still held may be an earlier account's; refreshing with it would move this user onto it.
        refreshToken_.reset();
        keychainHelper_->deleteItem(QLatin1String(KeychainHelperProtocol::refreshTokenItemName),
                                    keychainHelper_->accountName());
    }
    ++tokenGeneration_;
    return std::nullopt;
}

bool AuthController::storeRefreshedTokens(const QString& accessToken, const std::optional<QString>& refreshToken,
                                          quint64 generation) {
    if (generation != tokenGeneration_)
        return false;
    saveAccessToken(accessToken);
    if (refreshToken)
        saveRefreshToken(*refreshToken);
    return true;
}

void AuthController::saveAccessToken(const QString& token) {
    const QByteArray bytes = token.toUtf8();
    keychainHelper_->save(bytes, QLatin1String(KeychainHelperProtocol::accessTokenItemName),
                          keychainHelper_->accountName());
    authToken_ = bytes;
}

void AuthController::saveRefreshToken(const QString& token) {
    const QByteArray bytes = token.toUtf8();
    keychainHelper_->save(bytes, QLatin1String(KeychainHelperProtocol::refreshTokenItemName),
                          keychainHelper_->accountName());
    refreshToken_ = bytes;
}

void AuthController::logOut() {
    setLoggedIn(false);
    clearTokens();
    const std::optional<QString> username = account_.userName();
    for (const PreferenceGroup& group : preferenceGroups)
        markUnsyncedPreference(defaults_, username, group);
}

void AuthController::clearTokens() {
    ++tokenGeneration_;
    authToken_.reset();
    refreshToken_.reset();
    keychainHelper_->deleteItem(QLatin1String(KeychainHelperProtocol::accessTokenItemName),
                                keychainHelper_->accountName());
    keychainHelper_->deleteItem(QLatin1String(KeychainHelperProtocol::refreshTokenItemName),
                                keychainHelper_->accountName());
}

QString AuthController::accountHash(const QString& username) {
    const QByteArray digest =
        QCryptographicHash::hash(username.trimmed().toLower().toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

} // namespace tarnwell
