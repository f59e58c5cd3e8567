/*
 * Serialises the password-grant request to JSON. The user name goes out under the key "email", and
 * the grant type comes from the struct's default.
 */
#include "sync/auth/AuthRequest.h"

#include "sync/network/JsonFields.h"

namespace tarnwell {

QByteArray AuthRequest::encode() const {
    json::Json body;
    body["email"] = json::nullableString(username);
    body["password"] = json::nullableString(password);
    body["client_id"] = json::utf8(clientId);
    body["client_secret"] = json::utf8(clientSecret);
    body["grant_type"] = json::utf8(grantType);
    return json::dump(body);
}

} // namespace tarnwell
