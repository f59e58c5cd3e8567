#pragma once

#include "sync/activity/SessionBatchAPIDispatcherProtocol.h"

#include <coroutine>
#include <deque>
#include <vector>

namespace tarnwell::testing {

// An activity API client whose requests the test answers. Each call takes the next scripted result; with
// `holdsReplies` it waits until the test completes it, so other work can run while it is pending. Without a script
// a call succeeds with a reply that carries a last-updated time.
class ScriptedAPIDispatcher final : public SessionBatchAPIDispatcherProtocol {
public:
    struct Call {
        enum Kind { upload, summary };
        Kind kind;
        QByteArray body;
    };

    std::vector<Call> calls;
    bool holdsReplies = false;

    static APIUploadResult success(ApiActivityUploadResponseData reply = defaultReply());
    static ApiActivityUploadResponseData defaultReply();
    static APIUploadResult failure(APIFailureReason::Case reasonCase);

    void enqueue(APIUploadResult result) { script_.push_back(std::move(result)); }
    // Answers the oldest waiting call with the next scripted result.
    void completeNext();
    std::size_t waiting() const { return waiting_.size(); }
    std::size_t count(Call::Kind kind) const;

    QCoro::Task<APIUploadResult> fetchActivitySummary(std::shared_ptr<URLSessionProtocol> urlSession) override;
    QCoro::Task<APIUploadResult> uploadSessionBatch(QByteArray batch,
                                                    std::shared_ptr<URLSessionProtocol> urlSession) override;

private:
    // A call waiting for the test: resumed on a later turn of the main thread, like a network reply.
    struct Held {
        std::coroutine_handle<> caller;
        std::optional<APIUploadResult> result;
    };
    struct HeldAwaiter {
        std::shared_ptr<Held> held;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller) { held->caller = caller; }
        APIUploadResult await_resume() { return std::move(*held->result); }
    };

    QCoro::Task<APIUploadResult> answer(Call call);
    APIUploadResult nextResult();

    std::deque<APIUploadResult> script_;
    std::deque<std::shared_ptr<Held>> waiting_;
};

} // namespace tarnwell::testing
