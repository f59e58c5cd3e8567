#pragma once

#include "sync/network/FinishedRequest.h"
#include "sync/network/URLSessionConfiguration.h"
#include "sync/network/URLSessionProtocol.h"

#include <QNetworkAccessManager>

namespace tarnwell {

// The network session over one QNetworkAccessManager, made and used on the main thread. Qt's own redirect policy
// would follow a redirect to another host with the "Authorization" header, so every request leaves each redirect to
// its guard. The session must outlive the tasks it makes.
class QtURLSession final : public URLSessionProtocol {
public:
    explicit QtURLSession(URLSessionConfiguration configuration = {});

    QCoro::Task<URLSessionResult> upload(URLRequest request, QByteArray body,
                                         std::shared_ptr<CrossHostRedirectGuard> delegate) override;
    std::unique_ptr<URLSessionTaskProtocol> uploadTask(URLRequest request, QByteArray body,
                                                       std::shared_ptr<CrossHostRedirectGuard> delegate,
                                                       CompletionHandler completionHandler) override;
    QCoro::Task<URLSessionResult> data(URLRequest request, std::shared_ptr<CrossHostRedirectGuard> delegate) override;

    // The method of the request that follows a redirect with this status, as Qt sends it: 307 and 308 keep the
    // method, the others turn everything but HEAD into GET.
    static QString redirectedMethod(const QString& method, int statusCode);

    // Told of every request of every session when it ends, before its caller sees the result; replaces the observer
    // set before (an empty function removes it). The observer must not send through a QtURLSession itself.
    static void setRequestObserver(RequestObserver observer);

private:
    class Task;
    class Exchange;

    URLRequest withAdditionalHeaders(URLRequest request) const;
    QCoro::Task<URLSessionResult> send(URLRequest request, std::optional<QByteArray> body,
                                       std::shared_ptr<CrossHostRedirectGuard> delegate);

    URLSessionConfiguration configuration_;
    QNetworkAccessManager manager_;
};

} // namespace tarnwell
