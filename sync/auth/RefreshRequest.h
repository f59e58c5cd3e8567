#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwell {

// The refresh-token-grant body of the token endpoint.
struct RefreshRequest {
    QString clientId;
    QString clientSecret;
    QString grantType = QStringLiteral("refresh_token");
    std::optional<QString> refreshToken = {};

    // Compact JSON with every key in this order: "refresh_token" (null when none), "client_id", "client_secret",
    // "grant_type".
    QByteArray encode() const;
};

} // namespace tarnwell
