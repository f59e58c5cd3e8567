/*
 * Decides whether a request to the service may follow a redirect, and reports refused ones.
 * handleRedirect lets the hop through when either URL is empty, or when the origins match and the
 * methods match. Otherwise it builds a key from both methods and both origins, and records that
 * key in a set under a mutex. Only a key's first refusal reaches the error logger. shared() builds
 * one guard for the process on first use.
 */
#include "sync/network/CrossHostRedirectGuard.h"

#include "sync/network/ProductionErrorLogger.h"
#include "tracking/errors/BlockedRedirectError.h"

namespace tarnwell {

namespace {

// A null method reads as "?" in the hop key and the report, while an empty non-null method stays
// empty.
QString methodText(const QString& method) {
    return method.isNull() ? QStringLiteral("?") : method;
}

} // namespace

// The function-local static is built once on the first call, and every caller gets the same guard.
const std::shared_ptr<CrossHostRedirectGuard>& CrossHostRedirectGuard::shared() {
    static const auto guard = std::make_shared<CrossHostRedirectGuard>(productionErrorLogger());
    return guard;
}

CrossHostRedirectGuard::CrossHostRedirectGuard(std::shared_ptr<ErrorLoggerProtocol> errorLogger)
    : errorLogger_(std::move(errorLogger)) {}

std::optional<int> CrossHostRedirectGuard::effectivePort(const QUrl& url) {
    if (url.port() != -1)
        return url.port();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return std::nullopt;
}

// Two URLs that both lack an effective port compare equal here, because nullopt equals nullopt.
bool CrossHostRedirectGuard::isSameOrigin(const QUrl& from, const QUrl& to) {
    if (from.scheme().isEmpty() || from.host().isEmpty() || to.scheme().isEmpty() || to.host().isEmpty())
        return false;
    return from.scheme().toLower() == to.scheme().toLower() && from.host().toLower() == to.host().toLower() &&
           effectivePort(from) == effectivePort(to);
}

QString CrossHostRedirectGuard::originString(const QUrl& url) {
    const QString scheme = url.scheme().isEmpty() ? QStringLiteral("?") : url.scheme().toLower();
    const QString host = url.host().isEmpty() ? QStringLiteral("?") : url.host().toLower();
    QString origin = scheme + QStringLiteral("://") + host;
    if (const std::optional<int> port = effectivePort(url))
        origin += u':' + QString::number(*port);
    return origin;
}

bool CrossHostRedirectGuard::handleRedirect(const URLRequest& originalRequest, int statusCode,
                                            const URLRequest& newRequest) {
    const QUrl& from = originalRequest.url;
    const QUrl& to = newRequest.url;
    if (from.isEmpty() || to.isEmpty())
        return true;
    // Two null methods are equal, a null and a present one are not.
    if (isSameOrigin(from, to) && originalRequest.httpMethod.isNull() == newRequest.httpMethod.isNull() &&
        originalRequest.httpMethod == newRequest.httpMethod)
        return true;

    const QString fromOrigin = originString(from);
    const QString toOrigin = originString(to);
    const QString fromMethod = methodText(originalRequest.httpMethod);
    const QString toMethod = methodText(newRequest.httpMethod);
    if (recordHop(fromMethod + u' ' + fromOrigin + QStringLiteral(" -> ") + toMethod + u' ' + toOrigin))
        errorLogger_->capture(
            BlockedRedirectError(fromOrigin, toOrigin, fromMethod, toMethod, from.path(), statusCode));
    return false;
}

// insert().second is true only when the key was new, and the lock keeps concurrent callers from
// racing on the set.
bool CrossHostRedirectGuard::recordHop(const QString& hopKey) {
    const QMutexLocker locker(&reportedHopsLock_);
    return reportedHops_.insert(hopKey).second;
}

} // namespace tarnwell
