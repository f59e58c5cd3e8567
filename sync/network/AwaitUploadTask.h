#pragma once

#include "sync/network/URLSessionProtocol.h"

namespace tarnwell {

// Runs `start`, which must call the completion handler it is given exactly once, and waits for that call.
QCoro::Task<URLSessionResult> awaitCompletion(std::function<void(URLSessionProtocol::CompletionHandler)> start);

// Makes an upload task, resumes it at once and waits for its completion.
QCoro::Task<URLSessionResult> awaitUploadTask(URLSessionProtocol& urlSession, URLRequest request, QByteArray body,
                                              std::shared_ptr<CrossHostRedirectGuard> delegate);

} // namespace tarnwell
