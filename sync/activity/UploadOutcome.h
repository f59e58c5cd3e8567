#pragma once

#include "sync/activity/APIUploadResult.h"

#include <optional>

namespace tarnwell {

// What one pass of the upload loop did with the session batch; the quit reports its final upload's.
struct UploadOutcome {
    enum class Kind {
        // Another upload was under way: nothing was sent.
        skippedInFlight,
        // The batch held no session.
        nothingToSend,
        // The batch could not be encoded: nothing was sent.
        encodingFailed,
        // Requests were cancelled, because the program is ending: nothing was sent.
        cancelled,
        sent,
        failed,
    };

    Kind kind = Kind::nothingToSend;
    // The sessions (application and music) the pass was about: those sent, else those left in the batch.
    int sessionCount = 0;
    // Why a failed upload failed.
    std::optional<APIFailureReason> reason = {};

    bool operator==(const UploadOutcome&) const = default;
};

} // namespace tarnwell
