#pragma once

#include "sync/LifetimeGuard.h"
#include "sync/activity/SessionBatchAPIDispatcherProtocol.h"
#include "sync/auth/RefreshTokenController.h"
#include "sync/network/URLRequest.h"
#include "tracking/configuration/Configuration.h"
#include "tracking/services/Clock.h"
#include "tracking/services/ErrorLoggerProtocol.h"

#include <QTimeZone>

#include <functional>

namespace tarnwell {

class AuthController;
struct URLSessionResult;

// Uploads encoded session batches and fetches the activity summary with the bearer token, repeats a request once
// after a token refresh when the service answers 401 (unless another sign-in or a sign-out came meanwhile), and turns
// every failure into an APIFailureReason. Main thread, where sign-in and sign-out change the tokens too.
class SessionBatchAPIDispatcher final : public SessionBatchAPIDispatcherProtocol {
public:
    // `now` and the zone `timeZoneProvider` gives at that moment make the summary request's offset from UTC, so the
    // offset follows the user across a change of zone; `errorLogger` receives undecodable replies.
    SessionBatchAPIDispatcher(std::shared_ptr<AuthController> authController, const Configuration& configuration,
                              Clock now, std::function<QTimeZone()> timeZoneProvider,
                              std::shared_ptr<ErrorLoggerProtocol> errorLogger);

    QCoro::Task<APIUploadResult> fetchActivitySummary(std::shared_ptr<URLSessionProtocol> urlSession) override;
    QCoro::Task<APIUploadResult> uploadSessionBatch(QByteArray batch,
                                                    std::shared_ptr<URLSessionProtocol> urlSession) override;

    // Built afresh for every attempt, so that a repeated request carries the token current at that moment. None
    // without an access token.
    std::optional<URLRequest> makeSessionBatchRequest();
    std::optional<URLRequest> makeActivitySummaryRequest();

private:
    using RequestBuilder = std::optional<URLRequest> (SessionBatchAPIDispatcher::*)();
    using Sender = std::function<QCoro::Task<URLSessionResult>(URLRequest)>;

    // The upload's reply fails with the first of its "errors"; the summary's "errors" are not examined.
    QCoro::Task<APIUploadResult> send(RequestBuilder makeRequest, Sender sendRequest, bool failsOnReplyErrors);
    std::optional<URLRequest> authorized(URLRequest request);
    APIUploadResult decodeReply(const URLSessionResult& reply, bool failsOnReplyErrors);

    QUrl postSessionBatchURL_;
    QUrl activitySummaryURL_;
    std::shared_ptr<AuthController> authController_;
    RefreshTokenController refreshTokenController_;
    Clock now_;
    std::function<QTimeZone()> timeZoneProvider_;
    std::shared_ptr<ErrorLoggerProtocol> errorLogger_;
    // A request whose reply comes after the dispatcher was dropped ends there.
    LifetimeGuard lifetime_;
};

} // namespace tarnwell
