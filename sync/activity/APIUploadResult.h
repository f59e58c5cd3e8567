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
    // For networkUnavailable: the request was cut at its time limit, its reply too slow (or never there), rather than
    // failing to connect. The connection state shows both alike, so two reasons differing only here are equal.
    bool isTimedOut = false;

    static APIFailureReason withMessage(QString text) { return {message, std::move(text)}; }

    bool operator==(const APIFailureReason& other) const {
        return reasonCase == other.reasonCase && text == other.text;
    }
};

// The outcome of an activity request: the reply, or why there is none.
using APIUploadResult = std::variant<ApiActivityUploadResponseData, APIFailureReason>;

} // namespace tarnwell
