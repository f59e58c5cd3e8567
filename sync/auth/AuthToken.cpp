/*
 * Decodes the token endpoint's JSON reply into an AuthToken through decodeJsonObject. The tokens
 * are optional, but a reply missing either timing integer fails as a whole, even with a usable
 * access token.
 */
#include "sync/auth/AuthToken.h"

#include "sync/DecodeJsonObject.h"
#include "sync/network/JsonFields.h"

namespace tarnwell {

AuthToken AuthToken::decode(QByteArrayView bytes) {
    return decodeJsonObject<json::Json>(bytes, "The token reply", [](const json::Json& object) {
        return AuthToken{
            .accessToken = json::optionalString(object, "access_token"),
            .refreshToken = json::optionalString(object, "refresh_token"),
            .createdAt = json::requiredInteger(object, "created_at"),
            .expiresIn = json::requiredInteger(object, "expires_in"),
        };
    });
}

} // namespace tarnwell
