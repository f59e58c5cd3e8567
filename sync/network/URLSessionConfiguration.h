#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

namespace tarnwell {

// How a network session treats what could identify the user beyond what a request itself carries.
struct URLSessionConfiguration {
    // Cookies, cached replies and stored credentials are neither sent nor kept.
    bool anonymous = false;
    // Sent with every request that does not set the header itself.
    QList<std::pair<QByteArray, QByteArray>> additionalHeaders = {};

    // For the requests that must not be tied to the user: no cookies, no cache, no credentials, and fixed
    // "User-Agent" and "Accept-Language" headers instead of the platform's, which would reveal the locale.
    static URLSessionConfiguration makeAnonymous() {
        return {.anonymous = true, .additionalHeaders = {{"User-Agent", "Tarnwell"}, {"Accept-Language", "en"}}};
    }
};

} // namespace tarnwell
