/*
 * Sends the two authorised activity requests through one coroutine, send, which builds a request
 * carrying the current token and sends it. On a 401 it refreshes the token, then rebuilds and
 * resends the request once. Each request builder is a member function pointer and each sender a
 * lambda over the URL session, so the upload and the summary share the retry and the failure
 * mapping. A missing token, a lost or cut reply, a dropped dispatcher, a non-2xx status and an
 * undecodable body each become an APIFailureReason.
 */
#include "sync/activity/SessionBatchAPIDispatcher.h"

#include "sync/DecodingError.h"
#include "sync/activity/ResponseDecodingError.h"
#include "sync/auth/AuthController.h"
#include "sync/network/CrossHostRedirectGuard.h"

#include <QUrlQuery>

namespace tarnwell {

namespace {

// False when there is no response, or no status code, so such a reply never counts as a 401.
bool hasStatus(const URLSessionResult& reply, int status) {
    return reply.response && reply.response->statusCode == status;
}

// A request that got no reply; one cut at its time limit says so.
APIFailureReason unanswered(const URLSessionResult& reply) {
    return {.reasonCase = APIFailureReason::networkUnavailable,
            .isTimedOut = reply.error && reply.error->code == QNetworkReply::TimeoutError};
}

} // namespace

// authController_ is declared before refreshTokenController_, so it takes its copy of the pointer
// before the parameter is moved into the refresh controller.
SessionBatchAPIDispatcher::SessionBatchAPIDispatcher(std::shared_ptr<AuthController> authController,
                                                     const Configuration& configuration, Clock now,
                                                     std::function<QTimeZone()> timeZoneProvider,
                                                     std::shared_ptr<ErrorLoggerProtocol> errorLogger)
    : postSessionBatchURL_(configuration.userActivitiesURL()),
      activitySummaryURL_(configuration.userActivitiesSummaryURL()), authController_(authController),
      refreshTokenController_(std::move(authController), configuration), now_(std::move(now)),
      timeZoneProvider_(std::move(timeZoneProvider)), errorLogger_(std::move(errorLogger)) {}

QCoro::Task<APIUploadResult>
SessionBatchAPIDispatcher::fetchActivitySummary(std::shared_ptr<URLSessionProtocol> urlSession) {
    return send(
        &SessionBatchAPIDispatcher::makeActivitySummaryRequest,
        [urlSession](URLRequest request) {
            // The lambda keeps its own reference to the session; false leaves the summary's
            // "errors" unexamined.
            return urlSession->data(std::move(request), CrossHostRedirectGuard::shared());
        },
        false);
}

QCoro::Task<APIUploadResult>
SessionBatchAPIDispatcher::uploadSessionBatch(QByteArray batch, std::shared_ptr<URLSessionProtocol> urlSession) {
    return send(
        &SessionBatchAPIDispatcher::makeSessionBatchRequest,
        [urlSession, batch](URLRequest request) {
            // The batch is captured by value, so the same body can go out again on the retry after
            // a refresh.
            return urlSession->upload(std::move(request), batch, CrossHostRedirectGuard::shared());
        },
        true);
}

std::optional<URLRequest> SessionBatchAPIDispatcher::makeSessionBatchRequest() {
    URLRequest request{
        .url = postSessionBatchURL_, .httpMethod = QStringLiteral("POST"), .maximumReplyBytes = replyLimits::activity};
    request.addHeader("Content-Type", "application/json");
    return authorized(std::move(request));
}

std::optional<URLRequest> SessionBatchAPIDispatcher::makeActivitySummaryRequest() {
    QUrl url = activitySummaryURL_;
    // The offset is in seconds east of UTC at this moment, such as "timezone_offset=3600" one hour
    // ahead; setQuery replaces any query already on the configured URL.
    const int offset = timeZoneProvider_().offsetFromUtc(now_());
    url.setQuery(QUrlQuery{{QStringLiteral("timezone_offset"), QString::number(offset)}});
    if (!url.isValid())
        return std::nullopt;
    return authorized(
        URLRequest{.url = url, .httpMethod = QStringLiteral("GET"), .maximumReplyBytes = replyLimits::activity});
}

std::optional<URLRequest> SessionBatchAPIDispatcher::authorized(URLRequest request) {
    const std::optional<QString> token = authController_->accessToken();
    if (!token)
        return std::nullopt;
    request.addHeader("Authorization", "Bearer " + token->toUtf8());
    return request;
}

QCoro::Task<APIUploadResult> SessionBatchAPIDispatcher::send(RequestBuilder makeRequest, Sender sendRequest,
                                                             bool failsOnReplyErrors) {
    // Every task is made before its co_await: g++ 12 mishandles temporaries with destructors inside a co_await
    // expression.
    const quint64 generation = authController_->tokenGeneration();
    std::optional<URLRequest> request = (this->*makeRequest)();
    if (!request)
        co_return APIFailureReason{APIFailureReason::notAuthenticated};
    // A dispatcher dropped while its request was out answers like a request that got no reply.
    const LifetimeGuard::Watch alive = lifetime_.watch();
    QCoro::Task<URLSessionResult> attempt = sendRequest(std::move(*request));
    URLSessionResult reply = co_await std::move(attempt);
    if (!alive || reply.error)
        co_return unanswered(reply);

    if (hasStatus(reply, 401)) {
        // Whatever the refresh achieved shows in the token the rebuilt request carries.
        QCoro::Task<RefreshResult> refresh = refreshTokenController_.refreshToken();
        // The refresh result is not examined: the rebuilt request's token, or a second 401,
        // decides what happens next.
        [[maybe_unused]] const RefreshResult ignored = co_await std::move(refresh);
        if (!alive)
            co_return APIFailureReason{APIFailureReason::networkUnavailable};
        // A sign-out or another sign-in came meanwhile: the request (an upload's sessions above all) belongs to the
        // account that signed out, and must not go out with whoever holds the token now.
        if (authController_->tokenGeneration() != generation)
            co_return APIFailureReason{APIFailureReason::notAuthenticated};
        request = (this->*makeRequest)();
        if (!request)
            co_return APIFailureReason{APIFailureReason::notAuthenticated};
        QCoro::Task<URLSessionResult> retry = sendRequest(std::move(*request));
        reply = co_await std::move(retry);
        if (!alive || reply.error)
            co_return unanswered(reply);
        // Only one retry is made: a second 401 is final.
        if (hasStatus(reply, 401))
            co_return APIFailureReason{APIFailureReason::notAuthenticated};
    }

    // A redirect that the guard refused arrives here with its 3xx status.
    if (reply.response && reply.response->statusCode &&
        (*reply.response->statusCode < 200 || *reply.response->statusCode > 299))
        co_return APIFailureReason{APIFailureReason::serverError};
    // A response without a status code skips the range check and goes straight to decoding; 204 is
    // decoded, while 302 or 500 gives serverError.
    co_return decodeReply(reply, failsOnReplyErrors);
}

// A body that fails to decode is logged and answered as serverError. An upload reply with a
// non-empty "errors" list fails with its first message, while an empty list passes through as
// data.
APIUploadResult SessionBatchAPIDispatcher::decodeReply(const URLSessionResult& reply, bool failsOnReplyErrors) {
    ApiActivityUploadResponseData decoded;
    try {
        decoded = ApiActivityUploadResponseData::decode(reply.decodableData());
    } catch (const DecodingError& error) {
        errorLogger_->capture(ResponseDecodingError(QString::fromUtf8(error.what())));
        return APIFailureReason{APIFailureReason::serverError};
    }
    if (failsOnReplyErrors && decoded.errors && !decoded.errors->isEmpty())
        return APIFailureReason::withMessage(decoded.errors->first().message);
    return decoded;
}

} // namespace tarnwell
