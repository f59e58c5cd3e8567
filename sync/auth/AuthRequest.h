#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwell {

// The password-grant body of the token endpoint.
struct AuthRequest {
    std::optional<QString> username;
    std::optional<QString> password;
    QString clientId;
    QString clientSecret;
    QString grantType = QStringLiteral("password");

    // Compact JSON with every key in this order: "email", "password", "client_id", "client_secret", "grant_type";
    // a missing user name or password is written as null.
    QByteArray encode() const;
};

} // namespace tarnwell
