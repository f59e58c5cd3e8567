#pragma once

#include "sync/network/URLRequest.h"

namespace tarnwell {

// The POST of a JSON body to the token endpoint, shared by the sign-in and the token refresh.
inline URLRequest tokenEndpointRequest(const QUrl& url) {
    URLRequest request{.url = url, .httpMethod = QStringLiteral("POST"), .maximumReplyBytes = replyLimits::token};
    request.addHeader("Content-Type", "application/json");
    request.addHeader("Accept", "application/json");
    return request;
}

} // namespace tarnwell
