#pragma once

#include "tracking/errors/AuthenticationError.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <variant>

namespace tarnwell {

class KeychainHelperProtocol;
class UserActivityControllerProtocol;

// A sign-in's success text, or the error the sign-in screen shows.
using LogInResult = std::variant<QString, AuthenticationError>;

// The signed-in state and the access token, as the rest of the system uses them.
class AuthControllerProtocol {
public:
    virtual ~AuthControllerProtocol() = default;

    // Whether somebody is signed in, as the account's settings keep it.
    virtual bool loggedIn() const = 0;
    virtual void setLoggedIn(bool loggedIn) = 0;
    // Whether an access token is at hand; reads the keychain through `keychainHelper` when forced or when none is
    // cached.
    virtual bool loadAccessToken(bool forceReload, KeychainHelperProtocol& keychainHelper) = 0;
    virtual std::optional<QString> accessToken() = 0;
    // Main thread. Starts tracking on the controller after a successful sign-in.
    virtual QCoro::Task<LogInResult> logIn(QString username, QString password,
                                           UserActivityControllerProtocol& userActivityController) = 0;
    virtual void logOut() = 0;
};

} // namespace tarnwell
