#include "sync/auth/AccountState.h"
#include "tests/support/FakeURLSession.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/TarnwellApp.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString loggedIn = QStringLiteral("loggedIn");
const QString userName = QStringLiteral("UserName");
const QString launchedBefore = QStringLiteral("LaunchedBefore");
const QString deviceId = QStringLiteral("DeviceId");

} // namespace

// The start-up of the application over doubles: the keychain in memory, a coordinator that counts, and the
// settings in a scratch file that each test prepares as an earlier run would have left them.
class TarnwellAppTest : public QObject {
    Q_OBJECT

    struct Launch {
        ManualTimerProvider timers;
        std::unique_ptr<AppDelegate> delegate;
        std::shared_ptr<FakeUserActivityController> tracking = std::make_shared<FakeUserActivityController>();
        // "loggedIn" as the coordinator saw it when it was built.
        std::optional<bool> loggedInWhenBuilt;
        int loginItemRegistrations = 0;
        std::unique_ptr<TarnwellApp> app;
    };

    QTemporaryDir dir_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<AccountState> account_;
    std::unique_ptr<Configuration> configuration_ = testConfiguration();
    std::shared_ptr<InMemoryKeychain> keychain_;

    // `loginItemWorks`: whether the login item's registration succeeds in this launch.
    std::unique_ptr<Launch> launch(bool loginItemWorks = true) {
        // Never a message about the login item, whatever its registration did.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        auto run = std::make_unique<Launch>();
        run->delegate = std::make_unique<AppDelegate>(*configuration_, run->timers, [] {});
        run->app = std::make_unique<TarnwellApp>(TarnwellApp::Dependencies{
            .appDelegate = *run->delegate,
            .account = *account_,
            .defaults = *defaults_,
            .configuration = *configuration_,
            .keychainHelper = keychain_,
            .urlSession = std::make_shared<FakeURLSession>(),
            .makeUserActivityController =
                [this, run = run.get()](std::shared_ptr<AuthController> auth) {
                    run->tracking->auth = auth.get();
                    run->loggedInWhenBuilt = defaults_->boolValue(loggedIn);
                    return run->tracking;
                },
            .registerLoginItem =
                [run = run.get(), loginItemWorks] {
                    ++run->loginItemRegistrations;
                    return loginItemWorks ? std::nullopt : std::optional(QStringLiteral("No space left on device"));
                },
        });
        return run;
    }

    void storeAccessToken() { keychain_->setItem(KeychainHelperProtocol::accessTokenItemName, "access-1"); }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QFile::remove(dir_.filePath(QStringLiteral("settings.ini")));
        account_.reset();
        defaults_ = std::make_unique<UserDefaults>(dir_.filePath(QStringLiteral("settings.ini")));
        account_ = std::make_unique<AccountState>(*defaults_);
        keychain_ = std::make_shared<InMemoryKeychain>();
    }

    // Who is signed in at launch decides whether tracking starts; a user marked as signed in without a name is
    // signed out (tokens gone), and a stored flag without a token is corrected before anything reads it.
    void signedInStateAtLaunch_data() {
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<bool>("storedLoggedIn");
        QTest::addColumn<std::optional<QString>>("storedUserName");
        QTest::addColumn<bool>("tracks");
        QTest::addColumn<std::optional<QString>>("userNameAfter");

        const std::optional<QString> ada = QStringLiteral("ada@example.com");
        QTest::newRow("signed in with a name") << true << true << ada << true << ada;
        QTest::newRow("token, no name") << true << true << std::optional<QString>() << false
                                        << std::optional<QString>();
        QTest::newRow("token, empty name")
            << true << true << std::optional<QString>(QString()) << false << std::optional<QString>();
        QTest::newRow("name, no token") << false << true << ada << false << ada;
        QTest::newRow("nobody") << false << false << std::optional<QString>() << false << std::optional<QString>();
    }
    void signedInStateAtLaunch() {
        QFETCH(bool, hasToken);
        QFETCH(bool, storedLoggedIn);
        QFETCH(std::optional<QString>, storedUserName);
        QFETCH(bool, tracks);
        QFETCH(std::optional<QString>, userNameAfter);
        if (hasToken)
            storeAccessToken();
        defaults_->setBool(loggedIn, storedLoggedIn);
        if (storedUserName)
            defaults_->setString(userName, *storedUserName);

        const std::unique_ptr<Launch> run = launch();

        QCOMPARE(run->loggedInWhenBuilt, std::optional(hasToken));
        QCOMPARE(run->tracking->startTrackingCalls, tracks ? 1 : 0);
        QCOMPARE(defaults_->boolValue(loggedIn), std::optional(tracks));
        QCOMPARE(keychain_->item(KeychainHelperProtocol::accessTokenItemName).has_value(), tracks);
        QCOMPARE(defaults_->string(userName), userNameAfter);
    }

    // The login item is tried once, at the first launch, and "LaunchedBefore" is set whether it worked or not; a
    // later launch tries nothing, even when the registration would fail again.
    void registersTheLoginItemAtTheFirstLaunchOnly_data() {
        QTest::addColumn<std::optional<bool>>("storedLaunchedBefore");
        QTest::addColumn<bool>("registrationWorks");
        QTest::addColumn<int>("attempts");

        QTest::newRow("first launch, registration fails") << std::optional<bool>() << false << 1;
        QTest::newRow("first launch, registration works") << std::optional<bool>() << true << 1;
        QTest::newRow("flag stored false, registration fails") << std::optional(false) << false << 1;
        QTest::newRow("later launch") << std::optional(true) << false << 0;
    }
    void registersTheLoginItemAtTheFirstLaunchOnly() {
        QFETCH(std::optional<bool>, storedLaunchedBefore);
        QFETCH(bool, registrationWorks);
        QFETCH(int, attempts);
        if (storedLaunchedBefore)
            defaults_->setBool(launchedBefore, *storedLaunchedBefore);

        QCOMPARE(launch(registrationWorks)->loginItemRegistrations, attempts);
        QCOMPARE(defaults_->boolValue(launchedBefore), std::optional(true));
        QCOMPARE(launch(false)->loginItemRegistrations, 0);
        QCOMPARE(defaults_->boolValue(launchedBefore), std::optional(true));
    }

    // An upper-case UUID is stored once; a stored id of any form stays.
    void keepsOneDeviceId() {
        launch();
        const std::optional<QString> made = defaults_->string(deviceId);
        QVERIFY(made);
        QVERIFY2(
            QRegularExpression(QStringLiteral("\\A[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\z"))
                .match(*made)
                .hasMatch(),
            qPrintable(*made));
        launch();
        QCOMPARE(defaults_->string(deviceId), made);

        defaults_->setString(deviceId, QStringLiteral("not a uuid"));
        launch();
        QCOMPARE(defaults_->string(deviceId), std::optional(QStringLiteral("not a uuid")));
    }

    // The delegate's quit path reaches the coordinator that start-up built, signed in or not.
    void quitFlushesTheCoordinatorBuilt() {
        const std::unique_ptr<Launch> run = launch();
        QCOMPARE(&run->app->userActivityController(), run->tracking.get());
        run->delegate->applicationShouldTerminate();
        QCOMPARE(run->tracking->flushCalls, 1);
    }

    // The icon state watches the coordinator's stores.
    void iconStateFollowsTheCoordinatorsStores() {
        const std::unique_ptr<Launch> run = launch();
        QVERIFY(!run->app->statusBarIconState().showsWarning());
        run->tracking->stats.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::serverError}));
        QVERIFY(run->app->statusBarIconState().showsWarning());
    }
};

QTEST_GUILESS_MAIN(TarnwellAppTest)
#include "tst_tarnwellapp.moc"
