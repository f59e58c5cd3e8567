/*
 * Holds the connection state as an optional failure reason, where none means active. Two failures
 * that differ only in isTimedOut compare equal.
 */
#pragma once

#include "sync/activity/APIUploadResult.h"

#include <optional>

namespace tarnwell {

// Active, or failing for a reason.
struct ConnectionStatus {
    std::optional<APIFailureReason> error;

    static ConnectionStatus active() { return {}; }
    static ConnectionStatus failing(APIFailureReason reason) { return {std::move(reason)}; }
    bool isActive() const { return !error; }

    bool operator==(const ConnectionStatus&) const = default;
};

} // namespace tarnwell
