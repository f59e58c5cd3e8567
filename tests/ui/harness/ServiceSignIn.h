#pragma once

#include "sync/auth/AccountState.h"
#include "sync/auth/AuthController.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/RecordedDesktop.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"

#include <QTemporaryDir>

namespace tarnwell::testing {

// What a screen needs for a real sign-in: tools/fake-service on loopback, user defaults in a temporary folder with the
// account kept there, an
// AuthController on an in-memory keychain talking to that service, a coordinator that only counts its calls, and
// desktop actions that are only recorded. Signed out at first. Members go from the bottom up: whatever uses the
// sign-in goes before it, the sign-in before the service.
struct ServiceSignIn {
    ServiceSignIn() { tracking.auth = &auth; }

    bool loggedIn() const { return account.isSignedIn(); }
    QString storedUserName() const { return account.userName().value_or(QString()); }

    FakeServiceProcess service;
    QTemporaryDir directory;
    UserDefaults defaults{directory.filePath(QStringLiteral("settings.ini"))};
    AccountState account{defaults};
    std::unique_ptr<Configuration> configuration = testConfiguration(service.url().toString());
    AuthController auth{std::make_shared<InMemoryKeychain>(), account, defaults, std::make_shared<QtURLSession>(),
                        *configuration};
    FakeUserActivityController tracking;
    RecordedDesktop desktop;
};

} // namespace tarnwell::testing
