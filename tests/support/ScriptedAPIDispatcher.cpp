/*
 * Both API calls go through answer, which logs the call. It then either returns the next scripted
 * result at once or parks the coroutine in a Held record on waiting_. completeNext later fills
 * that record and resumes the caller on the main thread. nextResult takes script_ in order and
 * falls back to success with defaultReply when it is empty.
 */
#include "tests/support/ScriptedAPIDispatcher.h"

#include "tracking/services/MainThread.h"

#include <algorithm>

namespace tarnwell::testing {

ApiActivityUploadResponseData ScriptedAPIDispatcher::defaultReply() {
    ApiActivityUploadResponseData reply;
    reply.totalTime = 3600;
    reply.lastUpdated = QDateTime::fromString(QStringLiteral("2024-03-05T12:00:00Z"), Qt::ISODate);
    return reply;
}

APIUploadResult ScriptedAPIDispatcher::success(ApiActivityUploadResponseData reply) {
    return reply;
}

APIUploadResult ScriptedAPIDispatcher::failure(APIFailureReason::Case reasonCase) {
    return APIFailureReason{reasonCase};
}

void ScriptedAPIDispatcher::completeNext() {
    // Precondition: waiting() is nonzero, since front() is taken without a check.
    const auto held = waiting_.front();
    waiting_.pop_front();
    // The result is drawn now, in completion order, not when the call was made. Resumption is
    // posted, so the caller continues on a later turn of the main thread rather than inside
    // completeNext.
    held->result = nextResult();
    postToMainThread([held] { held->caller.resume(); });
}

std::size_t ScriptedAPIDispatcher::count(Call::Kind kind) const {
    return std::size_t(
        std::count_if(calls.begin(), calls.end(), [kind](const Call& call) { return call.kind == kind; }));
}

QCoro::Task<APIUploadResult> ScriptedAPIDispatcher::fetchActivitySummary(std::shared_ptr<URLSessionProtocol>) {
    return answer({Call::summary, {}});
}

QCoro::Task<APIUploadResult> ScriptedAPIDispatcher::uploadSessionBatch(QByteArray batch,
                                                                       std::shared_ptr<URLSessionProtocol>) {
    return answer({Call::upload, std::move(batch)});
}

QCoro::Task<APIUploadResult> ScriptedAPIDispatcher::answer(Call call) {
    calls.push_back(std::move(call));
    if (!holdsReplies)
        co_return nextResult();
    // The shared_ptr keeps the Held alive, both in waiting_ and in the awaiter in the coroutine
    // frame, until the caller has resumed and read its result.
    const auto held = std::make_shared<Held>();
    waiting_.push_back(held);
    HeldAwaiter reply{held};
    co_return co_await reply;
}

APIUploadResult ScriptedAPIDispatcher::nextResult() {
    if (script_.empty())
        return success();
    APIUploadResult result = std::move(script_.front());
    script_.pop_front();
    return result;
}

} // namespace tarnwell::testing
