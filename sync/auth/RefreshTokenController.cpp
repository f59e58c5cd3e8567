/*
 * Renews the access token with the stored refresh token. refreshToken takes the refresh token from
 * AuthController's cache or the keychain, posts the body to the token URL, and passes the reply to
 * handleRefreshResponse, which maps statuses to errors before storeTokens decodes the reply.
 * Storing goes back through AuthController together with the token generation read before sending,
 * so tokens from a reply that arrives after a sign-in or sign-out are dropped.
 */
#include "sync/auth/RefreshTokenController.h"

#include "sync/auth/AuthController.h"
#include "sync/auth/AuthToken.h"
#include "sync/auth/RefreshRequest.h"
#include "sync/auth/TokenEndpointRequest.h"
#include "sync/auth/TokenText.h"
#include "sync/network/AwaitUploadTask.h"
#include "sync/network/CrossHostRedirectGuard.h"

namespace tarnwell {

RefreshTokenController::RefreshTokenController(std::shared_ptr<AuthController> authController,
                                               const Configuration& configuration)
    : refreshTokenURL_(configuration.tokenURL()), authController_(std::move(authController)),
      clientId_(configuration.apiClientID()), clientSecret_(configuration.apiClientSecret()) {}

QCoro::Task<RefreshResult> RefreshTokenController::refreshToken() {
    const quint64 generation = authController_->tokenGeneration();
    const std::optional<QByteArray> body = encodeRefreshBody();
    // With no refresh token in the cache or the keychain nothing is sent, and the caller gets
    // encodeRefreshToken.
    if (!body)
        co_return AuthenticationError(AuthenticationError::encodeRefreshToken);
    const LifetimeGuard::Watch alive = lifetime_.watch();
    // Made before the co_await: g++ 12 mishandles temporaries with destructors inside a co_await expression.
    QCoro::Task<URLSessionResult> sending =
        awaitUploadTask(*authController_->urlSession(), tokenEndpointRequest(refreshTokenURL_), *body,
                        CrossHostRedirectGuard::shared());
    const URLSessionResult reply = co_await std::move(sending);
    // A refresher dropped meanwhile stores nothing: the reply ends like one that never came.
    if (!alive)
        co_return AuthenticationError(AuthenticationError::networkConnectionFailure);
    co_return handleRefreshResponse(reply, generation);
}

std::optional<QString> RefreshTokenController::storedRefreshToken() const {
    std::optional<QByteArray> token = authController_->cachedRefreshToken();
    // The cache can be empty while the keychain still holds a token, for example right after
    // start-up, since AuthController's constructor loads only the access token.
    if (!token) {
        KeychainHelperProtocol& keychain = *authController_->keychainHelper();
        // The keychain value serves this request only and is not written back into
        // AuthController's cache, so every refresh while the cache stays empty reads the keychain
        // again.
        token = keychain.readData(QLatin1String(KeychainHelperProtocol::refreshTokenItemName), keychain.accountName());
    }
    return token ? tokenText(*token) : std::nullopt;
}

std::optional<QByteArray> RefreshTokenController::encodeRefreshBody() const {
    std::optional<QString> token = storedRefreshToken();
    if (!token)
        return std::nullopt;
    return RefreshRequest{.clientId = clientId_, .clientSecret = clientSecret_, .refreshToken = std::move(token)}
        .encode();
}

RefreshResult RefreshTokenController::handleRefreshResponse(const URLSessionResult& reply, quint64 generation) {
    if (reply.error)
        return AuthenticationError(AuthenticationError::networkConnectionFailure);
    // Only 400 and 3xx are turned away here. A 401 or 500 reply still reaches storeTokens, where
    // it fails only if its body does not decode or lacks an access token.
    const std::optional<int> status = reply.response ? reply.response->statusCode : std::nullopt;
    if (status == 400)
        return AuthenticationError(AuthenticationError::invalidLoginDetails);
    if (status && *status >= 300 && *status <= 399)
        return AuthenticationError(AuthenticationError::unexpectedRedirect);
    return storeTokens(reply, generation);
}

RefreshResult RefreshTokenController::storeTokens(const URLSessionResult& reply, quint64 generation) {
    AuthToken token;
    try {
        // A decoding failure, including a body cut off at its limit, is returned as the
        // DecodingError itself rather than as an AuthenticationError.
        token = AuthToken::decode(reply.decodableData());
    } catch (const DecodingError& error) {
        return error;
    }
    // A reply without an access token renews nothing, whatever its status said.
    if (!token.accessToken || token.accessToken->isEmpty())
        return AuthenticationError(AuthenticationError::decodeTokenError);
    // A sign-out or a sign-in came meanwhile: these tokens belong to no current sign-in.
    if (!authController_->storeRefreshedTokens(*token.accessToken, token.refreshToken, generation))
        return AuthenticationError(AuthenticationError::networkConnectionFailure);
    return QStringLiteral("Successfully refreshed access token");
}

} // namespace tarnwell
