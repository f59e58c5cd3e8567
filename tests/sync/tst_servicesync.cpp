/*
 * Integration tests that drive the real auth controller, HTTP session and batch dispatcher against
 * a fake service process, which is started fresh for each test function. init builds the objects
 * in dependency order: a settings file in a temporary directory, account state, a configuration
 * aimed at the fake service's URL, an in-memory keychain, the session, the auth controller, and
 * then a dispatcher that shares that controller. Each test signs in through logIn, which blocks on
 * the coroutine. It then checks the results, the keychain and the service's log of requests.
 */
#include "sync/activity/SessionBatchAPIDispatcher.h"
#include "sync/auth/AccountState.h"
#include "sync/auth/AuthController.h"
#include "sync/auth/RefreshTokenController.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Keychain key under which the refresh token is stored; tests read it to tell whether a refresh
// replaced the token.
constexpr char refreshItem[] = "pellimoApiRefreshToken";

// Ten minutes of an application that the category list lacks, written as the client writes it.
const QByteArray batch =
    R"({"timezone_offset":3600,"user_activities":[{"start_time":"2024-03-05 10:00:00","end_time":"2024-03-05 10:10:00",)"
    R"("web_sessions_attributes":[],"id":"0b5c9a6e-1f3e-4d7a-9a51-5d8c2b7e0f11",)"
    R"("desktop_app_attributes":{"app_name":"Unlisted apps","app_identifier":"unlisted.app"}}]})";

// Turns the service's request log into "METHOD path" strings, so a whole sequence of calls can be
// compared in order with a literal list.
QStringList paths(const nlohmann::json& requests) {
    QStringList list;
    for (const nlohmann::json& request : requests)
        list.append(
            QString::fromStdString(request["method"].get<std::string>() + " " + request["path"].get<std::string>()));
    return list;
}

} // namespace

// Sign-in, uploads, the summary and the token refresh over real HTTP against tools/fake-service.
class TestServiceSync : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wrongPasswordIsRefused();
    void signInUploadAndRefreshAfterExpiry();
    void spentRefreshTokenIsRefused();
    void uploadRedirectedToAnotherOriginFails();

private:
    // QCoro::waitFor runs the event loop until the sign-in coroutine finishes, so each test reads
    // like straight-line code.
    LogInResult logIn(const QString& password) {
        return QCoro::waitFor(auth_->logIn(QLatin1String(FakeServiceProcess::demoEmail), password, tracking_));
    }

    std::unique_ptr<FakeServiceProcess> service_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<AccountState> account_;
    std::unique_ptr<Configuration> configuration_;
    // The keychain is kept by the test as well as handed to the auth controller, so tests can read
    // and overwrite stored tokens directly.
    std::shared_ptr<InMemoryKeychain> keychain_;
    std::shared_ptr<QtURLSession> session_;
    std::shared_ptr<AuthController> auth_;
    std::shared_ptr<RecordingErrorLogger> errorLogger_;
    std::unique_ptr<SessionBatchAPIDispatcher> dispatcher_;
    FakeUserActivityController tracking_;
};

void TestServiceSync::init() {
    service_ = std::make_unique<FakeServiceProcess>();
    // If the service process failed to start, QVERIFY ends init and fails the test before any
    // object is built against a dead URL.
    QVERIFY(service_->isRunning());
    dir_ = std::make_unique<QTemporaryDir>();
    defaults_ = std::make_unique<UserDefaults>(dir_->filePath(QStringLiteral("settings.ini")));
    account_ = std::make_unique<AccountState>(*defaults_);
    configuration_ = testConfiguration(service_->url().toString());
    keychain_ = std::make_shared<InMemoryKeychain>();
    session_ = std::make_shared<QtURLSession>();
    auth_ = std::make_shared<AuthController>(keychain_, *account_, *defaults_, session_, *configuration_);
    errorLogger_ = std::make_shared<RecordingErrorLogger>();
    dispatcher_ = std::make_unique<SessionBatchAPIDispatcher>(
        auth_, *configuration_, systemNow, [] { return QTimeZone::systemTimeZone(); }, errorLogger_);
}

// Resets the dispatcher, then the controller and then the session that both use, and stops the
// service last. Members not reset here are replaced by the next init.
void TestServiceSync::cleanup() {
    dispatcher_.reset();
    auth_.reset();
    session_.reset();
    service_.reset();
}

void TestServiceSync::wrongPasswordIsRefused() {
    const LogInResult result = logIn(QStringLiteral("wrong"));

    // A refused password gives invalidLoginDetails and leaves nothing stored, so no later call can
    // find a token.
    QCOMPARE(std::get<AuthenticationError>(result).errorCase(), AuthenticationError::invalidLoginDetails);
    QVERIFY(keychain_->items.isEmpty());
}

// One pass through the whole flow: sign-in, two uploads, an expired token, a refresh and the
// retried summary.
void TestServiceSync::signInUploadAndRefreshAfterExpiry() {
    QCOMPARE(std::get<QString>(logIn(QLatin1String(FakeServiceProcess::demoPassword))),
             QStringLiteral("Successfully logged in"));
    const std::optional<QByteArray> firstRefreshToken = keychain_->item(refreshItem);
    QVERIFY(firstRefreshToken);

    const APIUploadResult uploaded = QCoro::waitFor(dispatcher_->uploadSessionBatch(batch, session_));
    // The demo day's figures plus the ten minutes just uploaded; sending the session again counts it once.
    QCOMPARE(std::get<ApiActivityUploadResponseData>(uploaded).totalTime, 3 * 3600 + 25 * 60 + 600);
    // The same batch, with the same activity id, is sent again. The later summary still totals 3 h
    // 25 min plus 600 s, which is 12900, so the duplicate was not added twice.
    QCoro::waitFor(dispatcher_->uploadSessionBatch(batch, session_));

    // Invalidates the stored access token on the service side. The summary is refused, and the
    // dispatcher refreshes and repeats it, which is why the summary appears twice in the expected
    // list, around the second token call.
    service_->expireTokens();
    const APIUploadResult summary = QCoro::waitFor(dispatcher_->fetchActivitySummary(session_));

    const auto& reply = std::get<ApiActivityUploadResponseData>(summary);
    QCOMPARE(reply.totalTime, 3 * 3600 + 25 * 60 + 600);
    QVERIFY(reply.lastUpdated);
    QCOMPARE(reply.shareUnlistedTime, false);
    // The refresh replaced the refresh token as well as the access token.
    QVERIFY(keychain_->item(refreshItem) != firstRefreshToken);
    const QStringList expected = {
        QStringLiteral("POST /oauth/token"),
        QStringLiteral("POST /api/v1/user_activities"),
        QStringLiteral("POST /api/v1/user_activities"),
        QStringLiteral("GET /api/v1/user_activities/summary"),
        QStringLiteral("POST /oauth/token"),
        QStringLiteral("GET /api/v1/user_activities/summary"),
    };
    QCOMPARE(paths(service_->requests()), expected);
    // The 401 and refresh path records no error reports.
    QVERIFY(errorLogger_->reports.isEmpty());
}

// Tests that a refresh token already traded for a new one cannot be used again, even by a freshly
// started controller.
void TestServiceSync::spentRefreshTokenIsRefused() {
    QVERIFY(std::holds_alternative<QString>(logIn(QLatin1String(FakeServiceProcess::demoPassword))));
    const QByteArray spent = *keychain_->item(refreshItem);
    // This refresh spends the token captured just above.
    RefreshTokenController refresher(auth_, *configuration_);
    QVERIFY(std::holds_alternative<QString>(QCoro::waitFor(refresher.refreshToken())));

    // The next start finds only the spent token, in the keychain.
    keychain_->setItem(refreshItem, spent);
    // A new AuthController over the same keychain stands for a restart, with no state carried over
    // from the first controller.
    RefreshTokenController restarted(
        std::make_shared<AuthController>(keychain_, *account_, *defaults_, session_, *configuration_), *configuration_);
    const RefreshResult again = QCoro::waitFor(restarted.refreshToken());

    QCOMPARE(std::get<AuthenticationError>(again).errorCase(), AuthenticationError::invalidLoginDetails);
}

void TestServiceSync::uploadRedirectedToAnotherOriginFails() {
    // A second service process on its own URL acts as the other origin.
    FakeServiceProcess foreign;
    QVERIFY(std::holds_alternative<QString>(logIn(QLatin1String(FakeServiceProcess::demoPassword))));
    // Scripts the main service to answer the upload with a 307 that points at the foreign service.
    service_->scriptReply(
        {{"path", "/api/v1/user_activities"},
         {"status", 307},
         {"location", foreign.url(QStringLiteral("/api/v1/user_activities")).toString().toStdString()}});

    const APIUploadResult result = QCoro::waitFor(dispatcher_->uploadSessionBatch(batch, session_));

    // The redirect is not followed: the upload ends as serverError and the foreign service never
    // sees a request.
    QCOMPARE(std::get<APIFailureReason>(result).reasonCase, APIFailureReason::serverError);
    QCOMPARE(foreign.requests().size(), std::size_t(0));
}

QTEST_GUILESS_MAIN(TestServiceSync)
#include "tst_servicesync.moc"
