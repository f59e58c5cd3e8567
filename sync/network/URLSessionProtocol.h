#pragma once

#include "sync/network/URLRequest.h"
#include "sync/network/URLSessionResult.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tarnwell {

class CrossHostRedirectGuard;

// A request created by uploadTask(); nothing is sent before resume().
class URLSessionTaskProtocol {
public:
    virtual ~URLSessionTaskProtocol() = default;

    virtual void resume() = 0;
};

// The network client of the requests to the service. Every request names the redirect guard that decides each
// redirect; a refused redirect ends the request with the 3xx reply as its final reply. Completions and resumed
// coroutines run on the main thread.
class URLSessionProtocol {
public:
    using CompletionHandler = std::function<void(const URLSessionResult&)>;

    virtual ~URLSessionProtocol() = default;

    virtual QCoro::Task<URLSessionResult> upload(URLRequest request, QByteArray body,
                                                 std::shared_ptr<CrossHostRedirectGuard> delegate) = 0;
    // The task starts when it is resumed; the completion then runs once. A task dropped before it is resumed sends
    // nothing; one dropped after it still completes.
    virtual std::unique_ptr<URLSessionTaskProtocol> uploadTask(URLRequest request, QByteArray body,
                                                               std::shared_ptr<CrossHostRedirectGuard> delegate,
                                                               CompletionHandler completionHandler) = 0;
    virtual QCoro::Task<URLSessionResult> data(URLRequest request,
                                               std::shared_ptr<CrossHostRedirectGuard> delegate) = 0;
    // Ends every request of this session under way at once, each with a transport error (cancelled), before this
    // returns; requests sent later go out as usual.
    virtual void cancelAllTasks() = 0;
};

} // namespace tarnwell
