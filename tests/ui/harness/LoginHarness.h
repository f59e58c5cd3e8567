#pragma once

#include "tests/ui/harness/ServiceSignIn.h"
#include "ui/menubar/LoginViewModel.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tarnwell::testing {

// The sign-in screen's model over a real sign-in: an AuthController with an in-memory keychain talking to the fake
// service it starts, user defaults in a temporary folder, and desktop actions that are only recorded. Main thread.
class LoginHarness : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tarnwell::LoginViewModel* viewModel READ viewModel CONSTANT)
    // The RecordedDesktop: openedURLs, toggleCount, minimizeCount, terminateCount.
    Q_PROPERTY(QObject* desktop READ desktop CONSTANT)
    // The service's address, without a trailing "/".
    Q_PROPERTY(QString serviceURL READ serviceURL CONSTANT)
    Q_PROPERTY(QString demoEmail READ demoEmail CONSTANT)
    Q_PROPERTY(QString demoPassword READ demoPassword CONSTANT)
    // The account as stored: whether it is signed in, and its name (empty when none is stored).
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY accountChanged)
    Q_PROPERTY(QString storedUserName READ storedUserName NOTIFY accountChanged)

public:
    explicit LoginHarness(QObject* parent = nullptr);

    // False when the fake service did not start; every sign-in then fails.
    bool isServiceRunning() const { return signIn_.service.isRunning(); }
    LoginViewModel* viewModel() { return &viewModel_; }
    QObject* desktop() { return &signIn_.desktop; }
    QString serviceURL() const { return signIn_.service.url().toString(); }
    static QString demoEmail() { return QLatin1String(FakeServiceProcess::demoEmail); }
    static QString demoPassword() { return QLatin1String(FakeServiceProcess::demoPassword); }
    bool loggedIn() const { return signIn_.loggedIn(); }
    QString storedUserName() const { return signIn_.storedUserName(); }

    // The next sign-in gets this HTTP status with an empty body, after the delay: a failure the test can act during.
    Q_INVOKABLE void scriptSignInReply(int status, int delayMilliseconds = 0);
    // The e-mail of each sign-in request that reached the service, oldest first.
    Q_INVOKABLE QStringList sentUserNames();

signals:
    void accountChanged();

private:
    ServiceSignIn signIn_;
    LoginViewModel viewModel_;
};

} // namespace tarnwell::testing
