#pragma once

#include "sync/LifetimeGuard.h"
#include "sync/auth/AuthControllerProtocol.h"
#include "sync/auth/KeychainHelperProtocol.h"
#include "sync/network/URLSessionProtocol.h"
#include "tracking/configuration/Configuration.h"

#include <QByteArray>
#include <QUrl>

#include <memory>

namespace tarnwell {

class AccountState;
class UserDefaults;

// The one source of the signed-in state and of the tokens: signs in with a password grant, keeps both tokens in the
// keychain and in memory, and signs out. It also ties a pending privacy change to the account that made it, so that
// a change survives a sign-out only for that account. Main thread only: network completions arrive there too.
class AuthController final : public AuthControllerProtocol {
public:
    // Loads the access token from the keychain and marks the account signed in exactly when there was one.
    // `account` and `defaults` (where the privacy settings' pending changes are kept) must outlive the controller.
    AuthController(std::shared_ptr<KeychainHelperProtocol> keychainHelper, AccountState& account,
                   UserDefaults& defaults, std::shared_ptr<URLSessionProtocol> urlSession,
                   const Configuration& configuration);

    bool loggedIn() const override;
    void setLoggedIn(bool loggedIn) override;
    bool loadAccessToken(bool forceReload, KeychainHelperProtocol& keychainHelper) override;
    std::optional<QString> accessToken() override;
    // `userActivityController` must outlive the sign-in.
    QCoro::Task<LogInResult> logIn(QString username, QString password,
                                   UserActivityControllerProtocol& userActivityController) override;
    void logOut() override;

    // SHA-256 in lowercase hex of the trimmed, lower-cased name: the owner of a pending privacy change.
    static QString accountHash(const QString& username);

    // What the token refresh works on.
    const std::shared_ptr<KeychainHelperProtocol>& keychainHelper() const { return keychainHelper_; }
    const std::shared_ptr<URLSessionProtocol>& urlSession() const { return urlSession_; }
    const std::optional<QByteArray>& cachedRefreshToken() const { return refreshToken_; }
    // Changes at every sign-in and sign-out, not at a refresh. A request that began under another value belongs to
    // another sign-in: it must not write its tokens, nor be repeated with the token held now.
    quint64 tokenGeneration() const { return tokenGeneration_; }
    // Stores the tokens of a refresh that began under `generation`; without a refresh token the one held stays.
    // Stores nothing and returns false when a sign-in or sign-out came since.
    bool storeRefreshedTokens(const QString& accessToken, const std::optional<QString>& refreshToken,
                              quint64 generation);

private:
    LogInResult handleLoginResponse(const URLSessionResult& reply);
    std::optional<AuthenticationError> storeTokens(const URLSessionResult& reply);
    void saveAccessToken(const QString& token);
    void saveRefreshToken(const QString& token);
    void clearTokens();

    QUrl loginURL_;
    std::shared_ptr<KeychainHelperProtocol> keychainHelper_;
    std::shared_ptr<URLSessionProtocol> urlSession_;
    std::optional<QByteArray> authToken_;
    std::optional<QByteArray> refreshToken_;
    QString clientId_;
    QString clientSecret_;
    AccountState& account_;
    UserDefaults& defaults_;
    quint64 tokenGeneration_ = 0;
    // A sign-in whose reply comes after the controller was dropped ends there.
    LifetimeGuard lifetime_;
};

} // namespace tarnwell
