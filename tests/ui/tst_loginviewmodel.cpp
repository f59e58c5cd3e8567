/*
 * Tests the sign-in view model in two setups. OfflineModel builds it over fakes with no service,
 * for the input rules, the subtitle and the desktop buttons. LoginHarness runs it against a fake
 * service, for real sign-ins. Each offline test makes a fresh OfflineModel, so no settings or
 * recorded calls carry over between rows. Sign-in tests call logIn and then waitForOutcome, which
 * returns once isLoggingIn falls back to false. Only then do they read the response text, the
 * fields, and what the harness saw sent or stored.
 */
#include "sync/auth/AccountState.h"
#include "tests/support/FakeAuthController.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/RecordedDesktop.h"
#include "tests/support/TestConfiguration.h"
#include "tests/ui/harness/LoginHarness.h"
#include "tracking/configuration/UserDefaults.h"
#include "ui/menubar/LoginViewModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// The model over a sign-in that is never run, for what needs no service.
struct OfflineModel {
    // Members are built in declaration order, so the directory, defaults and account exist before
    // the model. The configuration comes from the initializer list, and the fake tracker gets its
    // auth pointer before the model is made from it.
    explicit OfflineModel(const QString& rootURL = QStringLiteral("https://tarnwell.test"))
        : configuration(testConfiguration(rootURL)) {
        // The tracking fake reaches the auth fake through this pointer, so it is set before the
        // model is constructed from tracking.
        tracking.auth = &auth;
        // model is declared last, so it is destroyed before every object passed to it here.
        model = std::make_unique<LoginViewModel>(LoginViewModel::Dependencies{.userActivityController = tracking,
                                                                              .account = account,
                                                                              .configuration = *configuration,
                                                                              .desktop = desktop.actions()});
    }

    // Gives each fixture its own settings file, deleted with the directory, so a stored name never
    // reaches another test or row.
    QTemporaryDir directory;
    UserDefaults defaults{directory.filePath(QStringLiteral("settings.ini"))};
    AccountState account{defaults};
    // Held by pointer because testConfiguration returns one; the model is given the object it
    // points to.
    std::unique_ptr<Configuration> configuration;
    FakeAuthController auth;
    FakeUserActivityController tracking;
    // Records each desktop action as a string, which buttonsAskTheDesktop compares in order.
    RecordedDesktop desktop;
    // Made once the coordinator answers with the sign-in.
    std::unique_ptr<LoginViewModel> model;
};

// Waits for the running sign-in to apply its outcome.
bool waitForOutcome(LoginViewModel& model) {
    // The spy is made before isLoggingIn is read, so a change emitted right after that check is
    // still caught.
    QSignalSpy finished(&model, &LoginViewModel::isLoggingInChanged);
    // This fails at once when no sign-in is running, and fails if no change arrives within
    // QSignalSpy::wait's default five seconds. The last check rejects a change that left the model
    // still signing in.
    return model.isLoggingIn() && finished.wait() && !model.isLoggingIn();
}

} // namespace

// Slots fall into offline input rules, sign-ins against the fake service, and desktop buttons;
// each _data slot feeds rows to the slot of the same name.
class TestLoginViewModel : public QObject {
    Q_OBJECT

private slots:
    void canSubmitCountsPerceivedCharacters_data();
    void canSubmitCountsPerceivedCharacters();
    void canSubmitChangedOnlyWhenTheAnswerChanges();
    void subtitleNamesTheServiceDomain_data();
    void subtitleNamesTheServiceDomain();

    void secondLogInWhileOneRunsIsIgnored();
    void failureShowsTheMessageAndKeepsTheUserName_data();
    void failureShowsTheMessageAndKeepsTheUserName();
    void successStoresTheNameThatWasSent();

    void buttonsAskTheDesktop_data();
    void buttonsAskTheDesktop();
};

// canSubmit needs at least 3 characters of user name and 8 of password. They are counted as
// user-perceived characters, not code points or UTF-16 units, and nothing is trimmed or checked
// for form.
void TestLoginViewModel::canSubmitCountsPerceivedCharacters_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("canSubmit");

    QTest::newRow("nothing typed") << QString() << QString() << false;
    QTest::newRow("2 and 8") << "ab" << "12345678" << false;
    QTest::newRow("3 and 7") << "abc" << "1234567" << false;
    QTest::newRow("3 and 8") << "abc" << "12345678" << true;
    QTest::newRow("not an e-mail address") << "x y" << "        " << true;
    QTest::newRow("three spaces, untrimmed") << "   " << "12345678" << true;
    // Three code points, two characters: a letter and an e with a combining acute accent.
    QTest::newRow("combining mark counts once") << QStringLiteral("ae\u0301") << "12345678" << false;
    // a, e with accent, e with accent: five code points but three characters, which reaches the
    // minimum.
    QTest::newRow("combining marks, 3 characters") << QStringLiteral("ae\u0301e\u0301") << "12345678" << true;
    // A thumb with a skin-tone modifier: two code points, four UTF-16 units, one character.
    QTest::newRow("emoji with modifier counts once, 7")
        << "abc" << QStringLiteral("123456\U0001F44D\U0001F3FD") << false;
    // Seven digits plus the thumb make eight characters, although the string is eleven UTF-16
    // units.
    QTest::newRow("emoji with modifier counts once, 8")
        << "abc" << QStringLiteral("1234567\U0001F44D\U0001F3FD") << true;
}

void TestLoginViewModel::canSubmitCountsPerceivedCharacters() {
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, canSubmit);
    // A new model per row, so what an earlier row typed cannot carry over.
    OfflineModel offline;
    LoginViewModel& model = *offline.model;

    model.setUsername(username);
    model.setPassword(password);

    QCOMPARE(model.canSubmit(), canSubmit);
}

void TestLoginViewModel::canSubmitChangedOnlyWhenTheAnswerChanges() {
    OfflineModel offline;
    LoginViewModel& model = *offline.model;
    QSignalSpy changed(&model, &LoginViewModel::canSubmitChanged);

    // canSubmitChanged fires only when the answer flips. abc alone stays false (0). The 8-digit
    // password makes it true (1), and a longer password keeps it true (still 1). Cutting the name
    // to two letters makes it false (2).
    model.setUsername(QStringLiteral("abc"));
    QCOMPARE(changed.count(), 0);
    model.setPassword(QStringLiteral("12345678"));
    QCOMPARE(changed.count(), 1);
    model.setPassword(QStringLiteral("123456789"));
    QCOMPARE(changed.count(), 1);
    model.setUsername(QStringLiteral("ab"));
    QCOMPARE(changed.count(), 2);
    QVERIFY(!model.canSubmit());
}

void TestLoginViewModel::subtitleNamesTheServiceDomain_data() {
    QTest::addColumn<QString>("rootURL");
    QTest::addColumn<QString>("subtitle");

    QTest::newRow("www dropped") << "https://www.tarnwell.com/" << "Your tarnwell.com account";
    QTest::newRow("other subdomain kept") << "https://app.tarnwell.com" << "Your app.tarnwell.com account";
    QTest::newRow("www only as a prefix") << "https://tarnwell.www.example" << "Your tarnwell.www.example account";
}

void TestLoginViewModel::subtitleNamesTheServiceDomain() {
    QFETCH(QString, rootURL);
    QFETCH(QString, subtitle);

    // The temporary fixture lives to the end of the full expression, so the subtitle is read
    // before it is destroyed.
    QCOMPARE(OfflineModel(rootURL).model->subtitleText(), subtitle);
}

void TestLoginViewModel::secondLogInWhileOneRunsIsIgnored() {
    LoginHarness harness;
    QVERIFY(harness.isServiceRunning());
    LoginViewModel& model = *harness.viewModel();
    model.setUsername(harness.demoEmail());
    model.setPassword(QStringLiteral("wrong password"));

    // The first press sends the wrong password. The second press, while that attempt runs, must
    // send nothing, so one name reaches the service and the first attempt's failure is shown.
    model.logIn();
    model.setPassword(harness.demoPassword());
    model.logIn();
    QVERIFY(waitForOutcome(model));

    QCOMPARE(harness.sentUserNames().size(), 1);
    QCOMPARE(model.responseText(), QStringLiteral("Invalid login details"));
    QVERIFY(!harness.loggedIn());
}

void TestLoginViewModel::failureShowsTheMessageAndKeepsTheUserName_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Status 0 leaves the fake service to reject the wrong password itself; any other status is
    // scripted as the sign-in reply.
    QTest::newRow("wrong password") << QString::fromLatin1(FakeServiceProcess::demoEmail) << 0
                                    << "Invalid login details";
    // A blank name is sent exactly as typed, not trimmed, and is kept in the field afterwards.
    QTest::newRow("three spaces sent unchanged") << "   " << 0 << "Invalid login details";
    QTest::newRow("server error") << QString::fromLatin1(FakeServiceProcess::demoEmail) << 503
                                  << "Server unavailable. Please try again soon";
}

void TestLoginViewModel::failureShowsTheMessageAndKeepsTheUserName() {
    QFETCH(QString, username);
    QFETCH(int, status);
    QFETCH(QString, message);
    LoginHarness harness;
    QVERIFY(harness.isServiceRunning());
    if (status != 0)
        harness.scriptSignInReply(status);
    LoginViewModel& model = *harness.viewModel();
    model.setUsername(username);
    model.setPassword(QStringLiteral("not the password"));

    model.logIn();
    QVERIFY(waitForOutcome(model));

    // After a failure the password is cleared and the name stays, while nothing is stored and the
    // account stays signed out.
    QCOMPARE(harness.sentUserNames(), QStringList{username});
    QCOMPARE(model.responseText(), message);
    QCOMPARE(model.password(), QString());
    QCOMPARE(model.username(), username);
    QVERIFY(!harness.loggedIn());
    QCOMPARE(harness.storedUserName(), QString());

    // The message stays while the user types, and goes at the next press.
    model.setPassword(QStringLiteral("another try"));
    QCOMPARE(model.responseText(), message);
    model.logIn();
    // Pressing again clears the old message at once, before the new attempt answers.
    QCOMPARE(model.responseText(), QString());
    QVERIFY(waitForOutcome(model));

    // Dismissing the window takes the message away and keeps what was typed.
    model.setPassword(QStringLiteral("typed again"));
    model.dismiss();
    QCOMPARE(model.responseText(), QString());
    QCOMPARE(model.username(), username);
    QCOMPARE(model.password(), QStringLiteral("typed again"));
}

void TestLoginViewModel::successStoresTheNameThatWasSent() {
    LoginHarness harness;
    QVERIFY(harness.isServiceRunning());
    LoginViewModel& model = *harness.viewModel();
    model.setUsername(harness.demoEmail());
    model.setPassword(harness.demoPassword());
    // Whoever follows the signed-in flag (the popover) must already find the account's name.
    std::optional<QString> userNameWhenLoggedIn;
    // Runs on every account change and records the stored name only at the first change that finds
    // the account signed in.
    connect(&harness, &LoginHarness::accountChanged, &harness, [&] {
        if (harness.loggedIn() && !userNameWhenLoggedIn)
            userNameWhenLoggedIn = harness.storedUserName();
    });

    model.logIn();
    // The name edited during the sign-in must not be stored; the stored name is the one sent with
    // the request.
    model.setUsername(QStringLiteral("edited.while.signing.in@example.com"));
    QVERIFY(waitForOutcome(model));

    QVERIFY(harness.loggedIn());
    QCOMPARE(userNameWhenLoggedIn, harness.demoEmail());
    QCOMPARE(harness.storedUserName(), harness.demoEmail());
    QCOMPARE(model.password(), QString());
    QCOMPARE(model.responseText(), QString());
}

void TestLoginViewModel::buttonsAskTheDesktop_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("calls");

    // Both links open under the offline root URL and then toggle the menu; minimise and quit each
    // make a single call.
    QTest::newRow("forgot password") << "forgot"
                                     << QStringList{"open https://tarnwell.test/users/password/new", "toggle"};
    QTest::newRow("sign up") << "signUp" << QStringList{"open https://tarnwell.test", "toggle"};
    QTest::newRow("minimise") << "minimize" << QStringList{"minimize"};
    QTest::newRow("quit") << "quit" << QStringList{"terminate"};
}

void TestLoginViewModel::buttonsAskTheDesktop() {
    QFETCH(QString, button);
    QFETCH(QStringList, calls);
    OfflineModel offline;
    LoginViewModel& model = *offline.model;

    // Row names map onto the model's calls, and any unmatched name falls through to quit.
    if (button == QLatin1String("forgot"))
        model.openAndCloseMenu(model.forgotPasswordURL());
    else if (button == QLatin1String("signUp"))
        model.openAndCloseMenu(model.rootURL());
    else if (button == QLatin1String("minimize"))
        model.minimize();
    else
        model.quit();

    QCOMPARE(offline.desktop.calls, calls);
}

// Creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestLoginViewModel)
#include "tst_loginviewmodel.moc"
