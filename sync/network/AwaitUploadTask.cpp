#include "sync/network/AwaitUploadTask.h"

#include <QCoroFuture>
#include <QPromise>

namespace tarnwell {

QCoro::Task<URLSessionResult> awaitCompletion(std::function<void(URLSessionProtocol::CompletionHandler)> start) {
    auto promise = std::make_shared<QPromise<URLSessionResult>>();
    QFuture<URLSessionResult> completion = promise->future();
    promise->start();
    start([promise](const URLSessionResult& result) {
        promise->addResult(result);
        promise->finish();
    });
    co_return co_await completion;
}

QCoro::Task<URLSessionResult> awaitUploadTask(URLSessionProtocol& urlSession, URLRequest request, QByteArray body,
                                              std::shared_ptr<CrossHostRedirectGuard> delegate) {
    // The task is made before the coroutine first suspends, so the session and the arguments are still in scope.
    return awaitCompletion([&](URLSessionProtocol::CompletionHandler completion) {
        urlSession.uploadTask(std::move(request), std::move(body), std::move(delegate), std::move(completion))
            ->resume();
    });
}

} // namespace tarnwell
