#include "sync/activity/UserActivityControllerFactory.h"
#include "sync/auth/AccountState.h"
#include "sync/auth/AuthController.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/FakeEventSource.h"
#include "tests/support/FakeEventTracker.h"
#include "tests/support/FakeScriptLibrary.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/FakeWorkspace.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/QueuedWork.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/services/ScriptReply.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const RunningApplication editor{QStringLiteral("Editor"), QStringLiteral("org.example.Editor")};
const RunningApplication vsCode{QStringLiteral("Visual Studio Code"), QStringLiteral("com.microsoft.VSCode")};
const RunningApplication chrome{QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")};

// The test configuration's intervals: uploads, and the polls of the frontmost browser.
constexpr double uploadInterval = 30;
constexpr double webPollingInterval = 2;
constexpr char uploadPath[] = "/api/v1/user_activities";

QString text(const nlohmann::json& value) {
    return QString::fromStdString(value.get<std::string>());
}

// Replies that make an upload fail: the status the service answers with, and its body.
void addFailedUploadReplies() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("server error") << 503 << QByteArray();
    QTest::newRow("reply with a number beyond a double") << 200 << QByteArray(R"({"total_time":1e400})");
}

} // namespace

// The coordinator, the batch controller and every service client as the application builds them, against
// tools/fake-service; only the desktop is doubled: workspace, input, music notifications, the script runner and
// the keychain. Timers and the clock are moved by the test.
class TrackingEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void uploadsMaskedSessionsAndKeepsOnlyWhatWasNotDelivered();
    void emptyBatchSendsNothing();
    void summaryCarriesTheOffsetOfTheZoneAtRequestTime();
    void expiredTokenIsRefreshedAndTheUploadRepeated();
    void outageKeepsTheBatchWithinTheCap_data() { addFailedUploadReplies(); }
    void outageKeepsTheBatchWithinTheCap();
    void signOutStopsTrackingWhateverTheFinalUploadMeets_data() { addFailedUploadReplies(); }
    void signOutStopsTrackingWhateverTheFinalUploadMeets();
    void lastingRefusalSignsTheUserOut();

private:
    void signIn();
    void activate(const RunningApplication& application);
    // One web poll of the frontmost browser, answered with `url`.
    void pollFrontTab(const QString& url);
    void tick();
    // The client's requests to `path`, oldest first.
    std::vector<nlohmann::json> requestsTo(const char* path);
    // The user information of each report of sessions dropped at the cap, oldest first.
    QList<QVariantMap> droppedReports() const;
    void scriptUploadReply(int status, const QByteArray& body);
    std::size_t sessionsInBatch() { return coordinator_->sessionBatchController().sessionBatch().appSessions().size(); }

    std::unique_ptr<FakeServiceProcess> service_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<AccountState> account_;
    std::unique_ptr<Configuration> configuration_;
    ManualClock clock_{QDateTime::fromString(QStringLiteral("2024-01-15T09:00:00Z"), Qt::ISODate)};
    // The zone the machine is set to; a test may move it.
    QTimeZone timeZone_;
    std::shared_ptr<ManualTimerProvider> timers_;
    FakeWorkspace workspace_;
    NotificationCenter musicNotifications_;
    FakeEventSource eventSource_;
    FakeEventTracker eventTracker_;
    std::shared_ptr<FakeScriptLibrary> frontTabScript_;
    std::shared_ptr<InMemoryKeychain> keychain_;
    std::shared_ptr<RecordingErrorLogger> errorLogger_;
    std::shared_ptr<AuthController> auth_;
    std::shared_ptr<UserActivityController> coordinator_;
};

void TrackingEndToEndTest::init() {
    service_ = std::make_unique<FakeServiceProcess>();
    QVERIFY(service_->isRunning());
    workspace_.frontmost.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    // The category list cache and the unlisted-time state go to this test's own data folder.
    qputenv("XDG_DATA_HOME", dir_->filePath(QStringLiteral("data")).toUtf8());
    defaults_ = std::make_unique<UserDefaults>(dir_->filePath(QStringLiteral("settings.ini")));
    account_ = std::make_unique<AccountState>(*defaults_);
    configuration_ = testConfiguration(service_->url().toString());
    timers_ = std::make_shared<ManualTimerProvider>();
    timeZone_ = QTimeZone("Europe/Berlin");
    frontTabScript_ = std::make_shared<FakeScriptLibrary>();
    keychain_ = std::make_shared<InMemoryKeychain>();
    errorLogger_ = std::make_shared<RecordingErrorLogger>();
    auth_ = std::make_shared<AuthController>(keychain_, *account_, *defaults_, std::make_shared<QtURLSession>(),
                                             *configuration_);
    coordinator_ = makeUserActivityController(
        auth_, *defaults_,
        TrackingPlatform{.workspace = workspace_,
                         .workspaceNotificationCenter = workspace_.notificationCenter,
                         .distributedNotificationCenter = musicNotifications_,
                         .eventSource = eventSource_,
                         .eventTracker = eventTracker_,
                         .scriptType = [script = frontTabScript_](const QString&) { return script; },
                         .timerProvider = timers_,
                         .now = clock_.clock(),
                         .timeZoneProvider = [this] { return timeZone_; },
                         .errorLogger = errorLogger_},
        *configuration_);
}

void TrackingEndToEndTest::cleanup() {
    coordinator_->stopTracking();
    runQueuedWork();
    // A request still in flight holds the coordinator until its reply is applied, and that reply touches this test's
    // settings: let every one finish against the running service before the settings go.
    const std::weak_ptr<UserActivityController> released = coordinator_;
    coordinator_.reset();
    QTRY_VERIFY(released.expired());
    auth_.reset();
    service_.reset();
}

void TrackingEndToEndTest::signIn() {
    const LogInResult result = QCoro::waitFor(auth_->logIn(
        QLatin1String(FakeServiceProcess::demoEmail), QLatin1String(FakeServiceProcess::demoPassword), *coordinator_));
    QVERIFY(std::holds_alternative<QString>(result));
    // Tracking started: the summary and the category list arrive.
    QTRY_VERIFY(coordinator_->statsStore().lastUpdated().has_value());
    QTRY_VERIFY(!coordinator_->selectableSensitiveCategories().isEmpty());
}

void TrackingEndToEndTest::activate(const RunningApplication& application) {
    workspace_.activate(application);
    runQueuedWork();
}

void TrackingEndToEndTest::pollFrontTab(const QString& url) {
    frontTabScript_->reply = std::make_shared<ScriptReply>(url);
    const int runs = frontTabScript_->executeCount;
    timers_->fireEvery(webPollingInterval);
    // The script runs on the thread pool and posts its outcome when done: wait for it to end, not merely to start,
    // so that the outcome is queued (and the next reply not set) before the test goes on.
    QTRY_COMPARE(frontTabScript_->executeCount.load(), runs + 1);
    QThreadPool::globalInstance()->waitForDone();
    runQueuedWork();
}

void TrackingEndToEndTest::tick() {
    timers_->fireEvery(uploadInterval);
    runQueuedWork();
}

std::vector<nlohmann::json> TrackingEndToEndTest::requestsTo(const char* path) {
    std::vector<nlohmann::json> matching;
    for (const nlohmann::json& request : service_->requests())
        if (request["path"] == path)
            matching.push_back(request);
    return matching;
}

QList<QVariantMap> TrackingEndToEndTest::droppedReports() const {
    QList<QVariantMap> dropped;
    for (const RecordingErrorLogger::Report& report : errorLogger_->reports)
        if (report.domain == QLatin1String("DroppedSessionsError"))
            dropped.append(report.userInfo);
    return dropped;
}

void TrackingEndToEndTest::scriptUploadReply(int status, const QByteArray& body) {
    service_->scriptReply({{"path", uploadPath}, {"status", status}, {"body", body.toStdString()}});
}

void TrackingEndToEndTest::uploadsMaskedSessionsAndKeepsOnlyWhatWasNotDelivered() {
    workspace_.frontmost = editor;
    signIn();
    clock_.advance(60);
    activate(vsCode);
    clock_.advance(60);
    activate(chrome);
    pollFrontTab(QStringLiteral("https://github.com/tarnwell/desktop"));
    clock_.advance(30);
    pollFrontTab(QStringLiteral("https://www.reddit.com/r/privacy"));
    clock_.advance(30);
    activate(editor);
    clock_.advance(10);

    tick();
    QTRY_COMPARE(sessionsInBatch(), std::size_t(1)); // only the open Editor session stays

    const auto uploads = requestsTo(uploadPath);
    QCOMPARE(uploads.size(), std::size_t(1));
    const nlohmann::json body = nlohmann::json::parse(uploads.front()["body"].get<std::string>());
    QCOMPARE(body["timezone_offset"].get<int>(), 3600);
    const nlohmann::json& sessions = body["user_activities"];
    QCOMPARE(sessions.size(), std::size_t(4));

    // An unlisted application is masked; a listed one and the browser go in clear, with the browser's listed
    // domain in clear and its hidden sensitive one masked.
    QCOMPARE(text(sessions[0]["desktop_app_attributes"]["app_identifier"]), QStringLiteral("unlisted.app"));
    QCOMPARE(text(sessions[0]["desktop_app_attributes"]["app_name"]), QStringLiteral("Unlisted apps"));
    QCOMPARE(text(sessions[1]["desktop_app_attributes"]["app_identifier"]), QStringLiteral("com.microsoft.VSCode"));
    QCOMPARE(text(sessions[2]["desktop_app_attributes"]["app_name"]), QStringLiteral("Google Chrome"));
    const nlohmann::json& web = sessions[2]["web_sessions_attributes"];
    QCOMPARE(web.size(), std::size_t(2));
    QCOMPARE(text(web[0]["web_domain_attributes"]["domain"]), QStringLiteral("github.com"));
    QCOMPARE(text(web[1]["web_domain_attributes"]["domain"]), QStringLiteral("unlisted"));

    // Local times with the zone's offset, and lower-case ids.
    QCOMPARE(text(sessions[0]["start_time"]), QStringLiteral("2024-01-15 10:00:00"));
    QCOMPARE(text(sessions[0]["end_time"]), QStringLiteral("2024-01-15 10:01:00"));
    const QRegularExpression lowerCaseId(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    for (const nlohmann::json& session : sessions)
        QVERIFY2(lowerCaseId.match(text(session["id"])).hasMatch(), session.dump().c_str());

    // The next upload sends the session that stayed, and nothing of what was delivered.
    clock_.advance(30);
    tick();
    QTRY_COMPARE(requestsTo(uploadPath).size(), std::size_t(2));
    const nlohmann::json next = nlohmann::json::parse(requestsTo(uploadPath).back()["body"].get<std::string>());
    QCOMPARE(next["user_activities"].size(), std::size_t(1));
    QCOMPARE(text(next["user_activities"][0]["id"]), text(sessions[3]["id"]));
}

void TrackingEndToEndTest::emptyBatchSendsNothing() {
    signIn(); // nothing is frontmost: no session opens
    QCOMPARE(sessionsInBatch(), std::size_t(0));
    const std::size_t summaries = requestsTo("/api/v1/user_activities/summary").size();

    tick();
    // A summary fetch is the last request; had the tick sent anything, it would be in the log before it.
    QVERIFY(QCoro::waitFor(coordinator_->refreshActivitySummary()));

    QVERIFY(requestsTo(uploadPath).empty());
    QCOMPARE(requestsTo("/api/v1/user_activities/summary").size(), summaries + 1);
}

void TrackingEndToEndTest::summaryCarriesTheOffsetOfTheZoneAtRequestTime() {
    signIn(); // in Berlin, in winter: one hour east
    timeZone_ = QTimeZone("America/New_York");

    QVERIFY(QCoro::waitFor(coordinator_->refreshActivitySummary()));

    const std::vector<nlohmann::json> summaries = requestsTo("/api/v1/user_activities/summary");
    QCOMPARE(text(summaries.front()["query"]), QStringLiteral("timezone_offset=3600"));
    QCOMPARE(text(summaries.back()["query"]), QStringLiteral("timezone_offset=-18000"));
}

void TrackingEndToEndTest::expiredTokenIsRefreshedAndTheUploadRepeated() {
    workspace_.frontmost = editor;
    signIn();
    clock_.advance(60);
    activate(vsCode);
    service_->expireTokens();

    tick();
    QTRY_COMPARE(sessionsInBatch(), std::size_t(1));

    QStringList sequence;
    for (const nlohmann::json& request : service_->requests())
        if (request["method"] == "POST")
            sequence << text(request["path"]);
    QCOMPARE(sequence, (QStringList{"/oauth/token", uploadPath, "/oauth/token", uploadPath}));
    const auto uploads = requestsTo(uploadPath);
    QCOMPARE(text(uploads[0]["body"]), text(uploads[1]["body"]));
    QVERIFY(coordinator_->statsStore().connectionStatus().isActive());
}

void TrackingEndToEndTest::outageKeepsTheBatchWithinTheCap() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    workspace_.frontmost = editor;
    signIn();
    auto& sessions = coordinator_->sessionBatchController().sessionBatch().appSessions();
    const QDateTime longAgo = clock_.now().addDays(-1);
    for (int i = 0; i < SessionBatchController::retainedSessionCap + 4; ++i) {
        auto session = std::make_shared<AppSession>(vsCode.localizedName, vsCode.bundleIdentifier, longAgo.addSecs(i));
        session->end(longAgo.addSecs(i + 1));
        sessions.insert(sessions.end() - 1, session);
    }
    scriptUploadReply(status, body);
    // Each upload encodes the whole capped batch, which takes seconds in the sanitizer build on a loaded machine.
    constexpr int outagePatience = 60000;

    tick();
    QTRY_COMPARE_WITH_TIMEOUT(droppedReports().size(), qsizetype(1), outagePatience);
    QCOMPARE(coordinator_->statsStore().consecutiveFailureCount, 1);
    QCOMPARE(sessionsInBatch(), std::size_t(SessionBatchController::retainedSessionCap));
    const QVariantMap dropped = droppedReports().front();
    QCOMPARE(dropped.value(QStringLiteral("Dropped App Sessions")).toInt(), 5);
    QCOMPARE(dropped.value(QStringLiteral("Final Tally")).toBool(), false);

    tick(); // the service is back
    QTRY_COMPARE_WITH_TIMEOUT(droppedReports().size(), qsizetype(2), outagePatience);
    QCOMPARE(droppedReports().back().value(QStringLiteral("Dropped App Sessions")).toInt(), 5);
    QCOMPARE(droppedReports().back().value(QStringLiteral("Final Tally")).toBool(), true);
    QCOMPARE(coordinator_->statsStore().consecutiveFailureCount, 0);
    QCOMPARE(sessionsInBatch(), std::size_t(1));
}

// What the final upload could not deliver is dropped with the batch, and nothing is tracked any more.
void TrackingEndToEndTest::signOutStopsTrackingWhateverTheFinalUploadMeets() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    workspace_.frontmost = editor;
    signIn();
    clock_.advance(60);
    activate(vsCode);
    scriptUploadReply(status, body);

    QCoro::waitFor(coordinator_->stopTrackingAndFlush());

    QCOMPARE(requestsTo(uploadPath).size(), std::size_t(1));
    QCOMPARE(sessionsInBatch(), std::size_t(0));
    QCOMPARE(coordinator_->isUploadInFlight(), false);
    clock_.advance(60);
    activate(editor);
    QCOMPARE(sessionsInBatch(), std::size_t(0));
    tick();
    QCOMPARE(requestsTo(uploadPath).size(), std::size_t(1));
}

void TrackingEndToEndTest::lastingRefusalSignsTheUserOut() {
    workspace_.frontmost = editor;
    signIn();
    clock_.advance(60);
    activate(vsCode);
    // The upload and its repetition after the refresh are both refused.
    const auto refuseNextUpload = [this] {
        service_->scriptReply({{"path", uploadPath}, {"status", 401}});
        service_->scriptReply({{"path", uploadPath}, {"status", 401}});
    };

    refuseNextUpload();
    tick();
    QTRY_COMPARE(coordinator_->statsStore().consecutiveFailureCount, 1);
    QVERIFY(auth_->accessToken().has_value());

    clock_.advance(ActivityStatsStore::authFailureLogoutTimeout);
    refuseNextUpload();
    tick();
    QTRY_VERIFY(!auth_->accessToken().has_value());

    QVERIFY(!keychain_->item("pellimoApiAccessToken"));
    QVERIFY(!coordinator_->statsStore().lastUpdated());
    QCOMPARE(sessionsInBatch(), std::size_t(0));
    QCOMPARE(requestsTo(uploadPath).size(), std::size_t(4)); // no final upload of its own
}

QTEST_GUILESS_MAIN(TrackingEndToEndTest)
#include "tst_trackingendtoend.moc"
