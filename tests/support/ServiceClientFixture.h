#pragma once

#include "sync/auth/AccountState.h"
#include "tests/support/FakeURLSession.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/errors/AuthenticationError.h"

#include <QTemporaryDir>

#include <variant>

namespace tarnwell::testing {

// What a test of the service client builds on: user defaults in a temporary folder with the account kept there, an
// in-memory keychain,
// scripted network replies and the test configuration.
struct ServiceClientFixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.ini"))};
    AccountState account{defaults};
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<FakeURLSession> session = std::make_shared<FakeURLSession>();
    std::unique_ptr<Configuration> configuration = testConfiguration();
};

// The failure a sign-in or refresh result carries, if it is one.
template <typename... Outcomes>
std::optional<AuthenticationError::Case> authenticationFailure(const std::variant<Outcomes...>& result) {
    if (const auto* error = std::get_if<AuthenticationError>(&result))
        return error->errorCase();
    return std::nullopt;
}

} // namespace tarnwell::testing
