#pragma once

#include "sync/activity/ApiActivityUploadResponseData.h"

#include <QString>

#include <variant>

namespace tarnwell {

// Why an activity request failed, as the connection state shows it.
struct APIFailureReason {
    enum Case { message, notAuthenticated, serverError, networkUnavailable };

    Case reasonCase = networkUnavailable;
    // The service's message; empty for the other cases.
    QString text = {};

    static APIFailureReason withMessage(QString text) { return {message, std::move(text)}; }

    bool operator==(const APIFailureReason&) const = default;
};

// The outcome of an activity request: the reply, or why there is none.
using APIUploadResult = std::variant<ApiActivityUploadResponseData, APIFailureReason>;

} // namespace tarnwell
