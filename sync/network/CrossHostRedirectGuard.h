#pragma once

#include "sync/network/URLRequest.h"
#include "tracking/services/ErrorLoggerProtocol.h"

#include <QMutex>

#include <memory>
#include <optional>
#include <set>

namespace tarnwell {

// Decides the redirects of the requests to the service, which carry credentials: a redirect is followed only when it
// keeps the origin (scheme, host and effective port) and the method. Every other one is refused, and each distinct
// refused hop is reported once as a BlockedRedirectError.
class CrossHostRedirectGuard {
public:
    // The guard of every request to the service, reporting to the production error logger.
    static const std::shared_ptr<CrossHostRedirectGuard>& shared();

    explicit CrossHostRedirectGuard(std::shared_ptr<ErrorLoggerProtocol> errorLogger);

    // True to follow the proposed request, false to refuse it. `statusCode` is that of the redirect reply.
    bool handleRedirect(const URLRequest& originalRequest, int statusCode, const URLRequest& newRequest);

    // The explicit port, else 443 for https and 80 for http.
    static std::optional<int> effectivePort(const QUrl& url);
    static bool isSameOrigin(const QUrl& from, const QUrl& to);
    // "scheme://host:port" in lower case, "?" for a missing scheme or host, no port part without an effective port.
    static QString originString(const QUrl& url);

private:
    // Whether the hop was not reported before.
    bool recordHop(const QString& hopKey);

    std::shared_ptr<ErrorLoggerProtocol> errorLogger_;
    QMutex reportedHopsLock_;
    std::set<QString> reportedHops_;
};

} // namespace tarnwell
