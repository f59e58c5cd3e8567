#pragma once

#include "sync/network/FinishedRequest.h"
#include "sync/network/URLSessionConfiguration.h"
#include "sync/network/URLSessionProtocol.h"

#include <QNetworkAccessManager>

namespace tarnwell {

// The network session over one QNetworkAccessManager, made and used on the main thread. Qt follows no redirect by
// itself: its own policies would carry the "Authorization" header to another host, and Qt 6.4 following even an
// allowed redirect on a kept-alive connection now and then sends the original request again instead. So each
// redirect reply goes to the request's guard, and a hop it allows is sent here as a request of its own. A request
// ends with QNetworkReply::TimeoutError when its reply falls silent for longer than its own limit, and at the
// configuration's limit for the whole request however steadily its reply trickles in. The session must outlive the
// tasks it makes.
class QtURLSession final : public URLSessionProtocol {
public:
    // The redirects one request follows at most; the next one ends it with QNetworkReply::TooManyRedirectsError, so
    // a loop of redirects cannot keep a request going for ever.
    static constexpr int maximumRedirects = 20;

    explicit QtURLSession(URLSessionConfiguration configuration = {});

    QCoro::Task<URLSessionResult> upload(URLRequest request, QByteArray body,
                                         std::shared_ptr<CrossHostRedirectGuard> delegate) override;
    std::unique_ptr<URLSessionTaskProtocol> uploadTask(URLRequest request, QByteArray body,
                                                       std::shared_ptr<CrossHostRedirectGuard> delegate,
                                                       CompletionHandler completionHandler) override;
    QCoro::Task<URLSessionResult> data(URLRequest request, std::shared_ptr<CrossHostRedirectGuard> delegate) override;
    void cancelAllTasks() override;

    // The method of the request that would follow a redirect with this status: 307 and 308 keep the method, the
    // others turn everything but HEAD into GET. The guard refuses a hop that changes the method.
    static QString redirectedMethod(const QString& method, int statusCode);

    // Told of every request of every session when it ends, before its caller sees the result; replaces the observer
    // set before (an empty function removes it). The observer must not send through a QtURLSession itself.
    static void setRequestObserver(RequestObserver observer);

private:
    class Task;

    URLRequest withAdditionalHeaders(URLRequest request) const;
    // Sends the request and each hop of its redirects that `delegate` allows; the result is that of the last reply.
    QCoro::Task<URLSessionResult> send(URLRequest request, std::optional<QByteArray> body,
                                       std::shared_ptr<CrossHostRedirectGuard> delegate);
    // One request on the wire, which ends at its first reply, a redirect too.
    QNetworkReply* sendHop(const URLRequest& request, const std::optional<QByteArray>& body);

    URLSessionConfiguration configuration_;
    QNetworkAccessManager manager_;
    // How often cancelAllTasks() ran: a reply it aborted ended as cancelled, not as fallen silent.
    quint64 cancellations_ = 0;
};

} // namespace tarnwell
