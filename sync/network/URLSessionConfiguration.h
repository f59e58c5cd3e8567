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
    // The longest any request may take from its start to its last byte, its redirects included, however steadily the
    // bytes come; the request's own `timeoutSeconds` bounds only the silences. A request past it fails as timed out.
    // Five minutes: the largest category list the service sends (about 6 MB for 100,000 entries) arrives within it
    // on a link of 20 kB/s, ten times the silence the list's request allows; the other replies are a thousandth of
    // that.
    int resourceTimeoutSeconds = 300;

    // For the requests that must not be tied to the user: no cookies, no cache, no credentials, and fixed
    // "User-Agent" and "Accept-Language" headers instead of the platform's, which would reveal the locale.
    static URLSessionConfiguration makeAnonymous() {
        return {.anonymous = true, .additionalHeaders = {{"User-Agent", "Tarnwell"}, {"Accept-Language", "en"}}};
    }
};

} // namespace tarnwell
