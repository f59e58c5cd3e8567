#pragma once

#include "sync/network/URLSessionResult.h"

namespace tarnwell {

// What one report request did, and so what becomes of the report.
enum class UnlistedSendOutcome {
    // Accepted: the time sent is taken off the report.
    sent,
    // Refused as invalid: sending it again would not help.
    discard,
    // Too many reports: the next one waits longer.
    rateLimited,
    // A server or transport failure: the report stays as it is.
    retryLater,
    // An unexpected reply: counted, and the report dropped after too many.
    failed,
};

// 2xx sent; 400 and 422 discard; 429 rate limited; 5xx and no reply at all retry later; any other status, or a reply
// without one, failed. The reply body is not read.
UnlistedSendOutcome unlistedSendOutcome(const URLSessionResult& result);

} // namespace tarnwell
