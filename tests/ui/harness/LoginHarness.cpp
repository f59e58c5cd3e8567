#include "tests/ui/harness/LoginHarness.h"

#include "sync/auth/AuthController.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/RecordedDesktop.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"

namespace tarnwell::testing {

LoginHarness::LoginHarness(QObject* parent)
    : QObject(parent), service_(std::make_unique<FakeServiceProcess>()),
      defaults_(std::make_unique<UserDefaults>(directory_.filePath(QStringLiteral("settings.ini")))),
      configuration_(testConfiguration(serviceURL())), keychain_(std::make_shared<InMemoryKeychain>()),
      session_(std::make_shared<QtURLSession>()),
      authController_(std::make_unique<AuthController>(keychain_, *defaults_, session_, *configuration_)),
      userActivityController_(std::make_unique<FakeUserActivityController>()),
      desktop_(std::make_unique<RecordedDesktop>()) {
    userActivityController_->auth = authController_.get();
    viewModel_ = std::make_unique<LoginViewModel>(LoginViewModel::Dependencies{
        .userActivityController = *userActivityController_,
        .defaults = *defaults_,
        .configuration = *configuration_,
        .desktop = desktop_->actions(),
    });
    connect(defaults_.get(), &UserDefaults::changed, this, &LoginHarness::defaultsChanged);
}

LoginHarness::~LoginHarness() = default;

bool LoginHarness::isServiceRunning() const {
    return service_->isRunning();
}

QObject* LoginHarness::desktop() const {
    return desktop_.get();
}

QString LoginHarness::serviceURL() const {
    return service_->url().toString();
}

QString LoginHarness::demoEmail() const {
    return QLatin1String(FakeServiceProcess::demoEmail);
}

QString LoginHarness::demoPassword() const {
    return QLatin1String(FakeServiceProcess::demoPassword);
}

bool LoginHarness::loggedIn() const {
    return defaults_->boolValue(QStringLiteral("loggedIn")).value_or(false);
}

QString LoginHarness::storedUserName() const {
    return defaults_->string(QStringLiteral("UserName")).value_or(QString());
}

void LoginHarness::scriptSignInReply(int status, int delayMilliseconds) {
    service_->scriptReply({{"path", "/oauth/token"}, {"status", status}, {"delay_ms", delayMilliseconds}});
}

QStringList LoginHarness::sentUserNames() const {
    QStringList names;
    for (const nlohmann::json& request : service_->requests()) {
        if (request["path"] != "/oauth/token")
            continue;
        const nlohmann::json body = nlohmann::json::parse(request["body"].get<std::string>());
        names << QString::fromStdString(body["email"].get<std::string>());
    }
    return names;
}

} // namespace tarnwell::testing
