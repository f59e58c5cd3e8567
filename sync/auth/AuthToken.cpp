#include "sync/auth/AuthToken.h"

#include "sync/ParseJsonObject.h"
#include "sync/network/JsonFields.h"

namespace tarnwell {

AuthToken AuthToken::decode(QByteArrayView bytes) {
    const json::Json object = parseJsonObject<json::Json>(bytes, "The token reply");
    return {
        .accessToken = json::optionalString(object, "access_token"),
        .refreshToken = json::optionalString(object, "refresh_token"),
        .createdAt = json::requiredInteger(object, "created_at"),
        .expiresIn = json::requiredInteger(object, "expires_in"),
    };
}

} // namespace tarnwell
