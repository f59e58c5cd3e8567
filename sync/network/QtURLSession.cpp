#include "sync/network/QtURLSession.h"

#include "sync/network/CrossHostRedirectGuard.h"

#include <QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace tarnwell {

namespace {

// Keeps no cookie and sends none.
class RefusingCookieJar final : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool isTransportFailure(QNetworkReply::NetworkError error) {
    // Qt reports HTTP error statuses as errors from 201 up; below that no HTTP reply was received.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

RequestObserver& requestObserver() {
    static RequestObserver observer;
    return observer;
}

// How much of a reply Qt reads ahead of the session taking it: no more than this arrives after a body passed its
// limit and before the abort stops the transfer, however slow the main thread.
constexpr qint64 readAheadBytes = 1024 * 1024;

// Deleting a reply from within the handling of its own signals is not allowed.
struct LaterDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

std::optional<int> statusOf(const QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? std::optional(status.toInt()) : std::nullopt;
}

// One reply's body, read as it arrives. The transfer is aborted as soon as the body is known to pass its limit: at
// the headers when they declare a longer Content-Length, else at the piece that takes the count past it. So the
// client never holds more of a reply than its limit and Qt's read-ahead, however much the server sends.
class LimitedBody {
public:
    // Starts reading `reply`, which must not have delivered anything yet.
    static std::shared_ptr<LimitedBody> read(QNetworkReply& reply, qint64 requestLimit) {
        auto body = std::make_shared<LimitedBody>(requestLimit);
        QNetworkReply* const source = &reply;
        // The reply is the context: nothing is delivered here once it is gone.
        QObject::connect(source, &QNetworkReply::metaDataChanged, source,
                         [source, body] { body->checkDeclaredLength(*source); });
        QObject::connect(source, &QIODevice::readyRead, source, [source, body] { body->take(*source); });
        return body;
    }

    explicit LimitedBody(qint64 requestLimit) : requestLimit_(requestLimit) {}

    // Reads what has arrived and not been read yet.
    void take(QNetworkReply& reply) {
        if (tooLarge_)
            return;
        // One byte beyond the limit is enough to know.
        if (const qint64 room = limit(reply) - bytes_.size(); room >= 0)
            bytes_.append(reply.read(room + 1));
        if (bytes_.size() > limit(reply))
            refuse(reply);
    }

    bool tooLarge() const { return tooLarge_; }
    const QByteArray& bytes() const { return bytes_; }

private:
    // Outside 200 to 299 the body is a message nobody decodes, and small whatever the request reads.
    qint64 limit(const QNetworkReply& reply) const {
        const std::optional<int> status = statusOf(reply);
        if (status && (*status < 200 || *status > 299))
            return std::min(requestLimit_, replyLimits::errorBody);
        return requestLimit_;
    }

    void checkDeclaredLength(QNetworkReply& reply) {
        // A 204 has no body, and a 304 may declare the length of the body it stands for.
        const std::optional<int> status = statusOf(reply);
        if (status == 204 || status == 304)
            return;
        const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > limit(reply))
            refuse(reply);
    }

    void refuse(QNetworkReply& reply) {
        // Set before the abort, which finishes the reply at once: whoever waits for it sees why.
        tooLarge_ = true;
        bytes_ = QByteArray();
        reply.abort();
    }

    qint64 requestLimit_;
    QByteArray bytes_;
    bool tooLarge_ = false;
};

URLSessionResult resultOf(QNetworkReply& reply, LimitedBody& body) {
    URLSessionResult result;
    // The abort of a body that passed its limit ends the reply as cancelled; its status and headers had arrived.
    if (!body.tooLarge()) {
        if (isTransportFailure(reply.error())) {
            result.error = TransportError{reply.error(), reply.errorString()};
            return result;
        }
        body.take(reply);
    }
    result.response = URLResponse{reply.url(), statusOf(reply), reply.rawHeaderPairs()};
    result.bodyTooLarge = body.tooLarge();
    if (!result.bodyTooLarge)
        result.data = body.bytes();
    return result;
}

// Aborts `reply` once `deadline` has passed, unless it ended before; the flag says whether it did.
std::shared_ptr<bool> abortAt(QNetworkReply& reply, const QDeadlineTimer& deadline) {
    auto hasTimedOut = std::make_shared<bool>(false);
    QNetworkReply* const running = &reply;
    // The reply is the timer's context: nothing fires once it is gone.
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()), running,
                       [running, hasTimedOut] {
                           if (!running->isRunning())
                               return;
                           // Set before the abort, which finishes the reply at once: whoever waits for it sees why.
                           *hasTimedOut = true;
                           running->abort();
                       });
    return hasTimedOut;
}

URLSessionResult timedOut() {
    return {.data = {},
            .response = {},
            .error = TransportError{QNetworkReply::TimeoutError,
                                    QStringLiteral("The reply did not arrive within the request's time limit")}};
}

// Where a redirect reply sends its request next; none for any other reply, and for a redirect that names no target.
std::optional<QUrl> redirectTarget(const URLSessionResult& result) {
    static constexpr int redirectStatuses[] = {301, 302, 303, 307, 308};
    if (!result.response || !result.response->statusCode ||
        !std::ranges::count(redirectStatuses, *result.response->statusCode))
        return std::nullopt;
    const std::optional<QByteArray> location = result.response->header("Location");
    const QUrl target = location ? QUrl(QString::fromUtf8(*location)) : QUrl();
    if (!target.isValid() || target.isEmpty())
        return std::nullopt;
    return result.response->url.resolved(target);
}

// Hands a request's result to its completion handler. It runs on when the task that started it is dropped.
QCoro::Task<void> deliver(QCoro::Task<URLSessionResult> sending, URLSessionProtocol::CompletionHandler completion) {
    const URLSessionResult result = co_await std::move(sending);
    completion(result);
}

} // namespace

class QtURLSession::Task final : public URLSessionTaskProtocol {
public:
    Task(QtURLSession& session, URLRequest request, QByteArray body, std::shared_ptr<CrossHostRedirectGuard> guard,
         CompletionHandler completion)
        : session_(session), request_(std::move(request)), body_(std::move(body)), guard_(std::move(guard)),
          completion_(std::move(completion)) {}

    void resume() override {
        deliver(session_.send(std::move(request_), std::move(body_), std::move(guard_)), std::move(completion_));
    }

private:
    QtURLSession& session_;
    URLRequest request_;
    QByteArray body_;
    std::shared_ptr<CrossHostRedirectGuard> guard_;
    CompletionHandler completion_;
};

QtURLSession::QtURLSession(URLSessionConfiguration configuration) : configuration_(std::move(configuration)) {
    // The manager has no reply cache, and nothing answers its requests for credentials; the jar is the one store
    // it would fill by itself.
    if (configuration_.anonymous)
        manager_.setCookieJar(new RefusingCookieJar);
}

URLRequest QtURLSession::withAdditionalHeaders(URLRequest request) const {
    // Not a structured binding: clang 14 cannot capture one in a lambda.
    for (const auto& additional : configuration_.additionalHeaders) {
        const bool setByRequest = std::ranges::any_of(request.headers, [&additional](const auto& header) {
            return header.first.compare(additional.first, Qt::CaseInsensitive) == 0;
        });
        if (!setByRequest)
            request.addHeader(additional.first, additional.second);
    }
    return request;
}

void QtURLSession::setRequestObserver(RequestObserver observer) {
    requestObserver() = std::move(observer);
}

QString QtURLSession::redirectedMethod(const QString& method, int statusCode) {
    if (statusCode == 307 || statusCode == 308 || method == QLatin1String("HEAD"))
        return method;
    return QStringLiteral("GET");
}

QCoro::Task<URLSessionResult> QtURLSession::upload(URLRequest request, QByteArray body,
                                                   std::shared_ptr<CrossHostRedirectGuard> delegate) {
    return send(withAdditionalHeaders(std::move(request)), std::move(body), std::move(delegate));
}

std::unique_ptr<URLSessionTaskProtocol> QtURLSession::uploadTask(URLRequest request, QByteArray body,
                                                                 std::shared_ptr<CrossHostRedirectGuard> delegate,
                                                                 CompletionHandler completionHandler) {
    return std::make_unique<Task>(*this, withAdditionalHeaders(std::move(request)), std::move(body),
                                  std::move(delegate), std::move(completionHandler));
}

QCoro::Task<URLSessionResult> QtURLSession::data(URLRequest request, std::shared_ptr<CrossHostRedirectGuard> delegate) {
    return send(withAdditionalHeaders(std::move(request)), std::nullopt, std::move(delegate));
}

void QtURLSession::cancelAllTasks() {
    ++cancellations_;
    // Every reply is a child of the manager until it is deleted. An abort finishes its reply at once, and the request
    // waiting for it runs on from inside abort(): it may delete other replies later, never during this loop.
    QList<QPointer<QNetworkReply>> replies;
    for (QNetworkReply* reply : manager_.findChildren<QNetworkReply*>())
        replies.append(reply);
    for (const QPointer<QNetworkReply>& reply : replies)
        if (reply && reply->isRunning())
            reply->abort();
}

QCoro::Task<URLSessionResult> QtURLSession::send(URLRequest request, std::optional<QByteArray> body,
                                                 std::shared_ptr<CrossHostRedirectGuard> delegate) {
    // However steadily a reply trickles in, the request, its redirects included, ends by then.
    const QDeadlineTimer deadline(std::chrono::seconds(configuration_.resourceTimeoutSeconds));
    URLRequest hop = request;
    URLSessionResult result;
    for (int redirects = 0;; ++redirects) {
        const std::unique_ptr<QNetworkReply, LaterDeleter> reply(sendHop(hop, body));
        const std::shared_ptr<LimitedBody> replyBody = LimitedBody::read(*reply, hop.maximumReplyBytes);
        const std::shared_ptr<bool> hasTimedOut = abortAt(*reply, deadline);
        const quint64 cancellationsBefore = cancellations_;
        co_await reply.get();
        // Qt ends a reply silent for longer than its transfer timeout as cancelled, as if it had been aborted; no
        // abort of ours (a body past its limit, cancelAllTasks()) came first.
        const bool fellSilent = reply->error() == QNetworkReply::OperationCanceledError && !replyBody->tooLarge() &&
                                cancellations_ == cancellationsBefore;
        result = *hasTimedOut || fellSilent ? timedOut() : resultOf(*reply, *replyBody);
        const std::optional<QUrl> target = redirectTarget(result);
        if (!target)
            break;
        if (redirects == maximumRedirects) {
            result = {.data = {},
                      .response = {},
                      .error =
                          TransportError{QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects")}};
            break;
        }
        const int status = *result.response->statusCode;
        URLRequest proposed = hop;
        proposed.url = *target;
        proposed.httpMethod = redirectedMethod(hop.httpMethod, status);
        // A refused hop ends the request with the redirect reply itself. An allowed one keeps the method, so the
        // request goes on with its headers and body, as 307 and 308 ask.
        if (!delegate->handleRedirect(request, status, proposed))
            break;
        hop = std::move(proposed);
    }
    if (const RequestObserver observer = requestObserver())
        observer({request.url, request.httpMethod, result.response ? result.response->statusCode : std::nullopt});
    co_return result;
}

QNetworkReply* QtURLSession::sendHop(const URLRequest& request, const std::optional<QByteArray>& body) {
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setTransferTimeout(request.timeoutSeconds * 1000);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray method = request.httpMethod.toLatin1();
    QNetworkReply* const reply = body ? manager_.sendCustomRequest(networkRequest, method, *body)
                                      : manager_.sendCustomRequest(networkRequest, method);
    reply->setReadBufferSize(readAheadBytes);
    return reply;
}

} // namespace tarnwell
