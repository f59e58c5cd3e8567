#pragma once

#include "sync/auth/AuthControllerProtocol.h"

namespace tarnwell::testing {

// The signed-in state as a flag the test sets; signing out clears it. A sign-in succeeds unless the test has set
// the failure it ends with.
class FakeAuthController final : public AuthControllerProtocol {
public:
    bool hasAccessToken = true;
    int logOutCalls = 0;
    std::optional<AuthenticationError> logInFailure;

    bool loggedIn() const override { return hasAccessToken; }
    void setLoggedIn(bool loggedIn) override { hasAccessToken = loggedIn; }
    bool loadAccessToken(bool, KeychainHelperProtocol&) override { return hasAccessToken; }
    std::optional<QString> accessToken() override {
        return hasAccessToken ? std::optional(QStringLiteral("token")) : std::nullopt;
    }
    QCoro::Task<LogInResult> logIn(QString, QString, UserActivityControllerProtocol&) override {
        if (logInFailure)
            co_return *logInFailure;
        co_return QStringLiteral("Successfully logged in");
    }
    void logOut() override {
        ++logOutCalls;
        hasAccessToken = false;
    }
};

} // namespace tarnwell::testing
