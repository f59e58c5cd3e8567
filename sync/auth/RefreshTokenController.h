#pragma once

#include "sync/DecodingError.h"
#include "sync/LifetimeGuard.h"
#include "sync/network/URLSessionResult.h"
#include "tracking/configuration/Configuration.h"
#include "tracking/errors/AuthenticationError.h"

#include <QCoroTask>

#include <memory>
#include <variant>

namespace tarnwell {

class AuthController;

// A refresh's success text or its failure; a reply that is no token reply fails with the decoder's own error.
using RefreshResult = std::variant<QString, AuthenticationError, DecodingError>;

// Trades the refresh token for new tokens after the service refused the access token. Works on the AuthController's
// tokens, keychain and network session, on the main thread.
class RefreshTokenController {
public:
    RefreshTokenController(std::shared_ptr<AuthController> authController, const Configuration& configuration);

    // On success the new access token is what AuthController::accessToken() returns.
    QCoro::Task<RefreshResult> refreshToken();

private:
    // The refresh token in memory, else the keychain's (after a start, memory holds none). Memory comes first: when
    // the keychain refused to save the last refresh's token, it still holds the one that refresh used up.
    std::optional<QString> storedRefreshToken() const;
    std::optional<QByteArray> encodeRefreshBody() const;
    RefreshResult handleRefreshResponse(const URLSessionResult& reply, quint64 generation);
    RefreshResult storeTokens(const URLSessionResult& reply, quint64 generation);

    QUrl refreshTokenURL_;
    std::shared_ptr<AuthController> authController_;
    QString clientId_;
    QString clientSecret_;
    // A refresh whose reply comes after the refresher was dropped ends there.
    LifetimeGuard lifetime_;
};

} // namespace tarnwell
