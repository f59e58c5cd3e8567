#pragma once

#include "ui/menubar/LoginViewModel.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tarnwell {
class AuthController;
class Configuration;
class QtURLSession;
class UserDefaults;
} // namespace tarnwell

namespace tarnwell::testing {

class FakeServiceProcess;
class FakeUserActivityController;
class InMemoryKeychain;
class RecordedDesktop;

// The sign-in screen's model over a real sign-in: an AuthController with an in-memory keychain talking to the fake
// service it starts, user defaults in a temporary folder, and desktop actions that are only recorded. Main thread.
class LoginHarness : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tarnwell::LoginViewModel* viewModel READ viewModel CONSTANT)
    // The RecordedDesktop: openedURLs, toggleCount, terminateCount.
    Q_PROPERTY(QObject* desktop READ desktop CONSTANT)
    // The service's address, without a trailing "/".
    Q_PROPERTY(QString serviceURL READ serviceURL CONSTANT)
    Q_PROPERTY(QString demoEmail READ demoEmail CONSTANT)
    Q_PROPERTY(QString demoPassword READ demoPassword CONSTANT)
    // The "loggedIn" and "UserName" user defaults.
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY defaultsChanged)
    Q_PROPERTY(QString storedUserName READ storedUserName NOTIFY defaultsChanged)

public:
    explicit LoginHarness(QObject* parent = nullptr);
    ~LoginHarness() override;

    // False when the fake service did not start; every sign-in then fails.
    bool isServiceRunning() const;
    LoginViewModel* viewModel() const { return viewModel_.get(); }
    QObject* desktop() const;
    QString serviceURL() const;
    QString demoEmail() const;
    QString demoPassword() const;
    bool loggedIn() const;
    QString storedUserName() const;

    // The next sign-in gets this HTTP status with an empty body, after the delay: a failure the test can act during.
    Q_INVOKABLE void scriptSignInReply(int status, int delayMilliseconds = 0);
    // The e-mail of each sign-in request that reached the service, oldest first.
    Q_INVOKABLE QStringList sentUserNames() const;

signals:
    void defaultsChanged();

private:
    // Destroyed from the bottom up: the model before the sign-in it uses, the sign-in before the service.
    std::unique_ptr<FakeServiceProcess> service_;
    QTemporaryDir directory_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<Configuration> configuration_;
    std::shared_ptr<InMemoryKeychain> keychain_;
    std::shared_ptr<QtURLSession> session_;
    std::unique_ptr<AuthController> authController_;
    std::unique_ptr<FakeUserActivityController> userActivityController_;
    std::unique_ptr<RecordedDesktop> desktop_;
    std::unique_ptr<LoginViewModel> viewModel_;
};

} // namespace tarnwell::testing
