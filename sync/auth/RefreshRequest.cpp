/*
 * Serialises the refresh-token grant to JSON for the token endpoint, with the client credentials
 * and grant type beside the refresh token.
 */
#include "sync/auth/RefreshRequest.h"

#include "sync/network/JsonFields.h"

namespace tarnwell {

QByteArray RefreshRequest::encode() const {
    json::Json body;
    body["refresh_token"] = json::nullableString(refreshToken);
    body["client_id"] = json::utf8(clientId);
    body["client_secret"] = json::utf8(clientSecret);
    body["grant_type"] = json::utf8(grantType);
    return json::dump(body);
}

} // namespace tarnwell
