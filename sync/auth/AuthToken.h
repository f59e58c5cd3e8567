#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tarnwell {

// The token endpoint's reply. Nothing keeps the expiry: an expired access token shows only as a 401.
struct AuthToken {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    qint64 createdAt = 0;
    qint64 expiresIn = 0;

    // Throws DecodingError when the reply is not an object, lacks "created_at" or "expires_in", or holds a known
    // key with another type. A missing or null token is none; other keys are ignored.
    static AuthToken decode(QByteArrayView json);
};

} // namespace tarnwell
