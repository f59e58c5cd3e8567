/*
 * Every request goes through start, which records it in sent and queues its completion handler;
 * unless holdsReplies is set, a post to the main thread then completes the oldest waiting handler
 * on a later turn. answer pairs a handler with the next scripted result in enqueue order.
 * cancelAllTasks drains the waiting handlers with a cancellation and leaves the scripted results
 * in place.
 */
#include "tests/support/FakeURLSession.h"

#include "sync/network/AwaitUploadTask.h"
#include "tracking/services/MainThread.h"

namespace tarnwell::testing {

namespace {

class FakeTask final : public URLSessionTaskProtocol {
public:
    explicit FakeTask(std::function<void()> start) : start_(std::move(start)) {}

    // The start function is taken out before it runs, so the request is recorded only when the
    // task is resumed, not when uploadTask makes it.
    void resume() override { std::exchange(start_, nullptr)(); }

private:
    std::function<void()> start_;
};

} // namespace

URLSessionResult FakeURLSession::http(int status, QByteArray body) {
    return {.data = std::move(body), .response = URLResponse{.url = {}, .statusCode = status}, .error = {}};
}

URLSessionResult FakeURLSession::transportFailure() {
    return {.data = {}, .response = {}, .error = TransportError{QNetworkReply::ConnectionRefusedError, {}}};
}

void FakeURLSession::completeNext() {
    // Needs at least one waiting request.
    CompletionHandler deliver = std::move(waiting_.front());
    waiting_.pop_front();
    answer(deliver);
}

void FakeURLSession::completeLatest() {
    // Needs at least one waiting request.
    CompletionHandler deliver = std::move(waiting_.back());
    waiting_.pop_back();
    answer(deliver);
}

void FakeURLSession::answer(const CompletionHandler& deliver) {
    // With no scripted result left, the request gets a connection-refused failure.
    URLSessionResult result = transportFailure();
    if (!replies_.empty()) {
        result = std::move(replies_.front());
        replies_.pop_front();
    }
    deliver(result);
}

void FakeURLSession::cancelAllTasks() {
    ++cancelAllTasksCalls;
    const URLSessionResult cancelled{
        .data = {}, .response = {}, .error = TransportError{QNetworkReply::OperationCanceledError, {}}};
    // The queue is emptied before any handler runs, so a request that a handler sends from here
    // waits afresh instead of being cancelled by this loop.
    for (const CompletionHandler& deliver : std::exchange(waiting_, {}))
        deliver(cancelled);
}

void FakeURLSession::start(Sent request, CompletionHandler deliver) {
    sent.push_back(std::move(request));
    waiting_.push_back(std::move(deliver));
    if (!holdsReplies)
        postToMainThread([this] { completeNext(); });
}

QCoro::Task<URLSessionResult> FakeURLSession::upload(URLRequest request, QByteArray body,
                                                     std::shared_ptr<CrossHostRedirectGuard> delegate) {
    return awaitCompletion([&](CompletionHandler deliver) {
        start({"upload", std::move(request), std::move(body), std::move(delegate)}, std::move(deliver));
    });
}

std::unique_ptr<URLSessionTaskProtocol> FakeURLSession::uploadTask(URLRequest request, QByteArray body,
                                                                   std::shared_ptr<CrossHostRedirectGuard> delegate,
                                                                   CompletionHandler completionHandler) {
    // Captures by copy because start runs only at resume, after this call's arguments are gone.
    return std::make_unique<FakeTask>([=, this] { start({"uploadTask", request, body, delegate}, completionHandler); });
}

QCoro::Task<URLSessionResult> FakeURLSession::data(URLRequest request,
                                                   std::shared_ptr<CrossHostRedirectGuard> delegate) {
    return awaitCompletion([&](CompletionHandler deliver) {
        start({"data", std::move(request), std::nullopt, std::move(delegate)}, std::move(deliver));
    });
}

} // namespace tarnwell::testing
