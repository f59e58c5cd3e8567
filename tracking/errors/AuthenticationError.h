#pragma once

#include "tracking/errors/ReportableError.h"

namespace tarnwell {

// The sign-in and token-refresh failures, each with the message the sign-in screen shows.
class AuthenticationError final : public ReportableError {
public:
    enum Case {
        networkConnectionFailure,
        noResponseToken,
        decodeTokenError,
        encodeRefreshToken,
        encodeUserDetails,
        invalidLoginDetails,
        tokenAuthenticationIssue,
        unexpectedRedirect,
        serverUnavailable,
        requestRejected,
    };

    AuthenticationError(Case errorCase) : case_(errorCase) {}

    Case errorCase() const { return case_; }
    // The translated message, or the English one when no translation is installed.
    QString errorDescription() const;
    QString domain() const override;

    // The same failure; the base holds no state of its own to compare.
    bool operator==(const AuthenticationError& other) const { return case_ == other.case_; }

private:
    Case case_;
};

} // namespace tarnwell
