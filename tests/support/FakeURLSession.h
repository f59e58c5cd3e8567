#pragma once

#include "sync/network/URLSessionProtocol.h"

#include <deque>
#include <vector>

namespace tarnwell::testing {

// A network session that records every request and answers with scripted results on a later turn of the main
// thread, in the order the requests were sent. With `holdsReplies` a request waits until the test completes it.
class FakeURLSession final : public URLSessionProtocol {
public:
    struct Sent {
        const char* call;
        URLRequest request;
        std::optional<QByteArray> body;
        std::shared_ptr<CrossHostRedirectGuard> delegate;
    };

    static URLSessionResult http(int status, QByteArray body = {});
    static URLSessionResult transportFailure();

    std::vector<Sent> sent;
    bool holdsReplies = false;
    int cancelAllTasksCalls = 0;

    void enqueue(URLSessionResult result) { replies_.push_back(std::move(result)); }
    // Answers the oldest waiting request with the next scripted result; a transport failure when none is left.
    void completeNext();
    // Answers the newest waiting request instead, leaving the older ones waiting: a slow reply overtaken by a later
    // request's.
    void completeLatest();
    std::size_t waiting() const { return waiting_.size(); }

    QCoro::Task<URLSessionResult> upload(URLRequest request, QByteArray body,
                                         std::shared_ptr<CrossHostRedirectGuard> delegate) override;
    std::unique_ptr<URLSessionTaskProtocol> uploadTask(URLRequest request, QByteArray body,
                                                       std::shared_ptr<CrossHostRedirectGuard> delegate,
                                                       CompletionHandler completionHandler) override;
    QCoro::Task<URLSessionResult> data(URLRequest request, std::shared_ptr<CrossHostRedirectGuard> delegate) override;
    // Answers every waiting request with a cancellation, leaving the scripted results for later requests.
    void cancelAllTasks() override;

private:
    void start(Sent request, CompletionHandler deliver);
    void answer(const CompletionHandler& deliver);

    std::deque<URLSessionResult> replies_;
    std::deque<CompletionHandler> waiting_;
};

} // namespace tarnwell::testing
