/*
 * Maps a finished upload to what becomes of its report, checking for a transport failure first and
 * then the status code.
 */
#include "sync/unlisted/UnlistedSendOutcome.h"

namespace tarnwell {

UnlistedSendOutcome unlistedSendOutcome(const URLSessionResult& result) {
    // A transport error, or no reply at all, retries later before any status is looked at.
    if (result.error || !result.response)
        return UnlistedSendOutcome::retryLater;
    // A reply that carries no status code counts as failed.
    if (!result.response->statusCode)
        return UnlistedSendOutcome::failed;
    const int status = *result.response->statusCode;
    if (status >= 200 && status <= 299)
        return UnlistedSendOutcome::sent;
    if (status == 400 || status == 422)
        return UnlistedSendOutcome::discard;
    if (status == 429)
        return UnlistedSendOutcome::rateLimited;
    if (status >= 500 && status <= 599)
        return UnlistedSendOutcome::retryLater;
    return UnlistedSendOutcome::failed;
}

} // namespace tarnwell
