#include "sync/network/QtURLSession.h"

#include "sync/network/CrossHostRedirectGuard.h"

#include <QCoroNetworkReply>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <algorithm>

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

} // namespace

// One request on the wire: it lets its guard decide every redirect and turns the finished reply into a result.
class QtURLSession::Exchange {
public:
    Exchange(QNetworkAccessManager& manager, URLRequest request, const std::optional<QByteArray>& body,
             std::shared_ptr<CrossHostRedirectGuard> guard)
        : original_(std::move(request)), currentMethod_(original_.httpMethod), guard_(std::move(guard)) {
        QNetworkRequest networkRequest(original_.url);
        for (const auto& [name, value] : original_.headers)
            networkRequest.setRawHeader(name, value);
        networkRequest.setTransferTimeout(original_.timeoutSeconds * 1000);
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                    QNetworkRequest::UserVerifiedRedirectPolicy);
        const QByteArray method = original_.httpMethod.toLatin1();
        reply_ = body ? manager.sendCustomRequest(networkRequest, method, *body)
                      : manager.sendCustomRequest(networkRequest, method);
        QObject::connect(reply_, &QNetworkReply::redirected, reply_, [this](const QUrl& target) { decide(target); });
    }

    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    QNetworkReply* reply() const { return reply_; }

    URLSessionResult finish() {
        reply_->deleteLater();
        URLSessionResult result = makeResult();
        if (const RequestObserver observer = requestObserver())
            observer(
                {original_.url, original_.httpMethod, result.response ? result.response->statusCode : std::nullopt});
        return result;
    }

private:
    URLSessionResult makeResult() {
        URLSessionResult result;
        if (isTransportFailure(reply_->error()) && !redirectRefused_) {
            result.error = TransportError{reply_->error(), reply_->errorString()};
            return result;
        }
        // A refused redirect was aborted: it keeps its status but no longer has a body to read.
        if (!redirectRefused_)
            result.data = reply_->readAll();
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        result.response = URLResponse{reply_->url(), status.isValid() ? std::optional(status.toInt()) : std::nullopt,
                                      reply_->rawHeaderPairs()};
        return result;
    }

    void decide(const QUrl& target) {
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        URLRequest proposed = original_;
        proposed.url = reply_->url().resolved(target);
        proposed.httpMethod = redirectedMethod(currentMethod_, status);
        if (guard_->handleRedirect(original_, status, proposed)) {
            currentMethod_ = proposed.httpMethod;
            emit reply_->redirectAllowed();
        } else {
            // Aborting keeps the 3xx status on the reply, and nothing reaches the proposed target.
            redirectRefused_ = true;
            reply_->abort();
        }
    }

    URLRequest original_;
    QString currentMethod_;
    std::shared_ptr<CrossHostRedirectGuard> guard_;
    QNetworkReply* reply_ = nullptr;
    bool redirectRefused_ = false;
};

class QtURLSession::Task final : public URLSessionTaskProtocol {
public:
    Task(QNetworkAccessManager& manager, URLRequest request, QByteArray body,
         std::shared_ptr<CrossHostRedirectGuard> guard, CompletionHandler completion)
        : manager_(manager), request_(std::move(request)), body_(std::move(body)), guard_(std::move(guard)),
          completion_(std::move(completion)) {}

    void resume() override {
        auto exchange = std::make_shared<Exchange>(manager_, std::move(request_), body_, std::move(guard_));
        QObject::connect(exchange->reply(), &QNetworkReply::finished, exchange->reply(),
                         [exchange, completion = std::move(completion_)] { completion(exchange->finish()); });
    }

private:
    QNetworkAccessManager& manager_;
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
    for (const auto& [name, value] : configuration_.additionalHeaders) {
        const bool setByRequest = std::ranges::any_of(request.headers, [&name](const auto& header) {
            return header.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!setByRequest)
            request.addHeader(name, value);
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
    return std::make_unique<Task>(manager_, withAdditionalHeaders(std::move(request)), std::move(body),
                                  std::move(delegate), std::move(completionHandler));
}

QCoro::Task<URLSessionResult> QtURLSession::data(URLRequest request, std::shared_ptr<CrossHostRedirectGuard> delegate) {
    return send(withAdditionalHeaders(std::move(request)), std::nullopt, std::move(delegate));
}

QCoro::Task<URLSessionResult> QtURLSession::send(URLRequest request, std::optional<QByteArray> body,
                                                 std::shared_ptr<CrossHostRedirectGuard> delegate) {
    Exchange exchange(manager_, std::move(request), body, std::move(delegate));
    co_await exchange.reply();
    co_return exchange.finish();
}

} // namespace tarnwell
