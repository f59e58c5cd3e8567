/*
 * Builds the sign-in screen's view model on a ServiceSignIn, re-emits the account's sign-in and
 * name changes as accountChanged, and lets a test script the fake service's next token reply and
 * read back the e-mails sent to it.
 */
#include "tests/ui/harness/LoginHarness.h"

namespace tarnwell::testing {

// signIn_ is declared before viewModel_, so it is fully built when these references into it are
// taken.
LoginHarness::LoginHarness(QObject* parent)
    : QObject(parent), viewModel_({.userActivityController = signIn_.tracking,
                                   .account = signIn_.account,
                                   .configuration = *signIn_.configuration,
                                   .desktop = signIn_.desktop.actions()}) {
    connect(&signIn_.account, &AccountState::signedInChanged, this, &LoginHarness::accountChanged);
    connect(&signIn_.account, &AccountState::userNameChanged, this, &LoginHarness::accountChanged);
}

void LoginHarness::scriptSignInReply(int status, int delayMilliseconds) {
    signIn_.service.scriptReply({{"path", "/oauth/token"}, {"status", status}, {"delay_ms", delayMilliseconds}});
}

QStringList LoginHarness::sentUserNames() {
    QStringList names;
    for (const nlohmann::json& request : signIn_.service.requests()) {
        if (request["path"] != "/oauth/token")
            continue;
        // Only token requests count; the body is JSON text held in a string, and text that is not
        // JSON makes parse throw.
        const nlohmann::json body = nlohmann::json::parse(request["body"].get<std::string>());
        names << QString::fromStdString(body["email"].get<std::string>());
    }
    return names;
}

} // namespace tarnwell::testing
