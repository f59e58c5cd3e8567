#include "platform/atspi/AtspiScriptLibrary.h"
#include "platform/dbus/AccessibilitySwitch.h"
#include "platform/x11/X11Workspace.h"
#include "sync/activity/UserActivityControllerFactory.h"
#include "sync/approvedlist/HashedName.h"
#include "sync/auth/AccountState.h"
#include "sync/auth/AuthController.h"
#include "sync/network/QtURLSession.h"
#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/ChromiumBrowser.h"
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/LocalPages.h"
#include "tests/platform/X11WindowProcess.h"
#include "tests/support/FakeEventSource.h"
#include "tests/support/FakeEventTracker.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/QueuedWork.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/web/AppleScriptService.h"
#include "tracking/web/AutomationPermissionStore.h"
#include "tracking/web/WebAppleScriptGenerator.h"
#include "tracking/web/WebScriptCache.h"
#include "ui/app/StatusBarIconState.h"

#include <QCoroTask>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace tarnwell;
using namespace tarnwell::testing;
using namespace std::chrono_literals;

namespace {

const QString chromeName = QStringLiteral("Google Chrome");
const QString loopback = QStringLiteral("127.0.0.1");
const QString localhost = QStringLiteral("localhost");

// What a front-tab query answered: the page's URL, or the number of its failure.
struct Answer {
    QString url;
    std::optional<int> errorNumber;

    bool operator==(const Answer&) const = default;
};

char* toString(const Answer& answer) {
    return QTest::toString(answer.errorNumber ? QStringLiteral("error %1").arg(*answer.errorNumber) : answer.url);
}

Answer page(const QString& url) {
    return {url, std::nullopt};
}

Answer failure(int number) {
    return {QString(), number};
}

qint64 median(QList<qint64> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

QString text(const nlohmann::json& value) {
    return QString::fromStdString(value.get<std::string>());
}

// The real script around which it is made, counting how often it was run.
class CountedScript final : public ScriptLibraryProtocol {
public:
    CountedScript(std::shared_ptr<ScriptLibraryProtocol> script, std::shared_ptr<std::atomic<int>> runs)
        : script_(std::move(script)), runs_(std::move(runs)) {}

    bool compile(std::optional<ScriptErrorInfo>& errorInfo) override { return script_->compile(errorInfo); }
    std::shared_ptr<ScriptLibraryResponseProtocol> execute(std::optional<ScriptErrorInfo>& errorInfo) override {
        ++*runs_;
        return script_->execute(errorInfo);
    }

private:
    std::shared_ptr<ScriptLibraryProtocol> script_;
    std::shared_ptr<std::atomic<int>> runs_;
};

// The test configuration's interval between two polls of the frontmost browser, and between uploads.
constexpr double webPollingInterval = 2;
constexpr double uploadInterval = 30;
// Long enough that what the test does while a query waits for a stopped browser is done before it times out.
constexpr std::chrono::milliseconds queryTimeout = 10s;

} // namespace

// Debian's Chromium, under the identity of Google Chrome, on a private X display with a window manager and a private
// accessibility bus, showing tiny pages served on loopback: the browser's front tab as the real script library finds
// it over the accessibility bus, the web sessions that tracking makes of it, and a browser that refuses until the
// session's accessibility switch is on and it is restarted. The test functions are steps with
// one browser and run in order: each goes on from the tabs the one before left.
class BrowserDomainsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void queryAnswersWhatTheFrontTabShows_data();
    void queryAnswersWhatTheFrontTabShows();
    void webSessionsFollowTheTabsIntoTheUpload();
    void refusalEndsWithTheSwitchAndARestart();
    void stalledBrowserTimesOutWhileTrackingGoesOn();

private:
    void startTracking();
    // Fires the browser's poll and lets its outcome be handled; false when it did not end within the patience.
    bool poll();
    // Polls; true when the browser's application session then ends on a web session on `domain`.
    bool pollShows(const QString& domain) { return poll() && lastDomain() == domain; }
    QString lastDomain() const {
        const auto& webSessions = latestAppSession().webSessions();
        return webSessions.empty() ? QString() : webSessions.back()->webDomain().domain;
    }
    const AppSessionProtocol& latestAppSession() const {
        return *coordinator_->sessionBatchController().sessionBatch().appSessions().back();
    }
    bool isQueryInFlight() const { return WebScriptCache::shared().browsersWithQueryInFlight.contains(chromeName); }

    // Runs one front-tab query through the script service, as tracking runs it, and waits for its outcome.
    Answer query(const std::shared_ptr<ScriptLibraryProtocol>& script);
    std::shared_ptr<ScriptLibraryProtocol> chromeScript() const {
        return scriptType_(WebAppleScriptGenerator::script(chromeName));
    }
    // Brings the window to the front and waits until the workspace sees its process there.
    void activate(xcb_window_t window, qint64 pid);
    // The tray icon's image while signed in, as `icon` has it.
    static QString imageName(const StatusBarIconState& icon) {
        return StatusBarIconState::imageName(true, icon.showsWarning());
    }

    // Whether this test's session owns the accessibility bus launcher, which then keeps its switch in memory: never
    // a user's desktop session, whose switch the test must not turn.
    bool ownsAccessibilitySwitch_ = false;

    std::unique_ptr<LocalPages> pages_;
    std::unique_ptr<X11Workspace> workspace_;
    ScriptType scriptType_;
    std::unique_ptr<ChromiumBrowser> chrome_;
    xcb_window_t chromeWindow_ = XCB_WINDOW_NONE;
    std::unique_ptr<AccessibleTree> accessibility_;
    AppleScriptService service_;
    std::shared_ptr<RecordingErrorLogger> errorLogger_ = std::make_shared<RecordingErrorLogger>();

    // Tracking as the application builds it, over the real workspace and script library, against the fake service.
    std::unique_ptr<FakeServiceProcess> fakeService_;
    QTemporaryDir dataDir_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<AccountState> account_;
    std::unique_ptr<Configuration> configuration_;
    ManualClock clock_{QDateTime::fromString(QStringLiteral("2024-01-15T09:00:00Z"), Qt::ISODate)};
    std::shared_ptr<ManualTimerProvider> timers_ = std::make_shared<ManualTimerProvider>();
    NotificationCenter musicNotifications_;
    FakeEventSource eventSource_;
    FakeEventTracker eventTracker_;
    // How often tracking ran its front-tab query.
    std::shared_ptr<std::atomic<int>> trackingQueries_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<AuthController> auth_;
    std::shared_ptr<UserActivityController> coordinator_;
};

void BrowserDomainsTest::initTestCase() {
    if (!ChromiumBrowser::isInstalled())
        QSKIP("Chromium is not installed");
    ownsAccessibilitySwitch_ =
        qgetenv("GSETTINGS_BACKEND") == "memory" &&
        !QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
    // The accessibility bus must run before the browser starts, or the browser never joins it.
    accessibility_ = std::make_unique<AccessibleTree>();
    QVERIFY(accessibility_->isConnected());
    pages_ = std::make_unique<LocalPages>();
    QVERIFY(pages_->port() != 0);
    workspace_ = std::make_unique<X11Workspace>(NotificationCenter::workspace());
    scriptType_ = AtspiScriptLibrary::scriptType(workspace_->frontmostProcess(), queryTimeout);
    chrome_ = std::make_unique<ChromiumBrowser>(true, QStringList{pages_->url(loopback, QStringLiteral("first")),
                                                                  pages_->url(localhost, QStringLiteral("second"))});
    chromeWindow_ = chrome_->waitForWindow();
    QVERIFY(chromeWindow_ != XCB_WINDOW_NONE);
    activate(chromeWindow_, chrome_->pid());
    QCOMPARE(workspace_->frontmostProcess()->get().applicationName, chromeName);
}

void BrowserDomainsTest::cleanupTestCase() {
    if (coordinator_)
        coordinator_->stopTracking();
    runQueuedWork();
    const std::weak_ptr<UserActivityController> released = coordinator_;
    coordinator_.reset();
    QTRY_VERIFY(released.expired());
    auth_.reset();
    chrome_.reset();
}

void BrowserDomainsTest::startTracking() {
    fakeService_ = std::make_unique<FakeServiceProcess>();
    QVERIFY(fakeService_->isRunning());
    // The category list names localhost and not 127.0.0.1.
    const nlohmann::json list = {
        {"sites", {{hashedName(localhost).toStdString(), {{"category", "development"}, {"sensitive", false}}}}},
        {"apps", nlohmann::json::object()},
        {"sensitive_categories", nlohmann::json::array()}};
    fakeService_->scriptReply({{"path", "/api/v1/approved_list"}, {"status", 200}, {"body", list.dump()}});
    qputenv("XDG_DATA_HOME", dataDir_.filePath(QStringLiteral("data")).toUtf8());
    defaults_ = std::make_unique<UserDefaults>(dataDir_.filePath(QStringLiteral("settings.ini")));
    account_ = std::make_unique<AccountState>(*defaults_);
    configuration_ = testConfiguration(fakeService_->url().toString());
    auth_ = std::make_shared<AuthController>(std::make_shared<InMemoryKeychain>(), *account_, *defaults_,
                                             std::make_shared<QtURLSession>(), *configuration_);
    coordinator_ = makeUserActivityController(
        auth_, *defaults_,
        TrackingPlatform{.workspace = *workspace_,
                         .workspaceNotificationCenter = NotificationCenter::workspace(),
                         .distributedNotificationCenter = musicNotifications_,
                         .eventSource = eventSource_,
                         .eventTracker = eventTracker_,
                         .scriptType = [this](const QString& source) -> std::shared_ptr<ScriptLibraryProtocol> {
                             return std::make_shared<CountedScript>(scriptType_(source), trackingQueries_);
                         },
                         .timerProvider = timers_,
                         .now = clock_.clock(),
                         .timeZoneProvider = [] { return QTimeZone::utc(); },
                         .errorLogger = errorLogger_},
        *configuration_);
    const LogInResult result = QCoro::waitFor(auth_->logIn(
        QLatin1String(FakeServiceProcess::demoEmail), QLatin1String(FakeServiceProcess::demoPassword), *coordinator_));
    QVERIFY(std::holds_alternative<QString>(result));
    QTRY_VERIFY_WITH_TIMEOUT(!coordinator_->selectableSensitiveCategories().isEmpty() ||
                                 coordinator_->statsStore().lastUpdated().has_value(),
                             patience);
    runQueuedWork();
}

bool BrowserDomainsTest::poll() {
    timers_->fireEvery(webPollingInterval);
    if (!QTest::qWaitFor([this] { return !isQueryInFlight(); }, patience))
        return false;
    runQueuedWork();
    return true;
}

void BrowserDomainsTest::activate(xcb_window_t window, qint64 pid) {
    QVERIFY(DesktopUser::activate(window));
    QTRY_COMPARE_WITH_TIMEOUT(workspace_->frontmostProcess()->get().pid, pid, patience);
}

Answer BrowserDomainsTest::query(const std::shared_ptr<ScriptLibraryProtocol>& script) {
    std::optional<Answer> answer;
    service_.execute(
        script, chromeName, errorLogger_,
        [&answer](std::shared_ptr<ScriptLibraryResponseProtocol> reply, std::shared_ptr<const ReportableError> error) {
            if (const auto* failed = dynamic_cast<const ScriptExecutionError*>(error.get()))
                answer = failure(failed->errorNumber.value_or(0));
            else
                answer = page(reply ? reply->stringValue().value_or(QString()) : QString());
        });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, patience))
        return failure(1);
    return *answer;
}

void BrowserDomainsTest::queryAnswersWhatTheFrontTabShows_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("url");

    // One journey through the browser, each row going on from the one before.
    QTest::newRow("first tab") << QString() << QString() << pages_->url(loopback, QStringLiteral("first"));
    QTest::newRow("tab switch") << QStringLiteral("ctrl+2") << QString()
                                << pages_->url(localhost, QStringLiteral("second"));
    QTest::newRow("typing in the address bar")
        << QStringLiteral("ctrl+l") << pages_->url(loopback, QStringLiteral("typed"))
        << pages_->url(localhost, QStringLiteral("second"));
    QTest::newRow("navigation") << QStringLiteral("Return") << QString()
                                << pages_->url(loopback, QStringLiteral("typed"));
    QTest::newRow("back in history") << QStringLiteral("alt+Left") << QString()
                                     << pages_->url(localhost, QStringLiteral("second"));
    QTest::newRow("back to the first tab")
        << QStringLiteral("ctrl+1") << QString() << pages_->url(loopback, QStringLiteral("first"));
}

void BrowserDomainsTest::queryAnswersWhatTheFrontTabShows() {
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QString, url);

    QElapsedTimer sincePressed;
    sincePressed.start();
    if (!keys.isEmpty())
        QVERIFY(DesktopUser::pressKeys(keys));
    const auto script = chromeScript();
    if (!typed.isEmpty()) {
        QVERIFY(DesktopUser::typeText(typed));
        // The address bar has taken every key before the query runs.
        QTRY_VERIFY_WITH_TIMEOUT(
            accessibility_
                ->find(QStringLiteral("Chromium"),
                       [&](const AccessibleTree::Item& item) { return accessibility_->text(item) == typed; })
                .has_value(),
            patience);
        QCOMPARE(query(script), page(url));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(query(script), page(url), patience);
        if (!keys.isEmpty())
            qInfo("%s: the new URL answered %lld ms after the keys", QTest::currentDataTag(), sincePressed.elapsed());
    }
    // What a query costs, on the page and window the previous query found, and on a window seen for the first time.
    QList<qint64> cached;
    QList<qint64> cold;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        std::optional<ScriptErrorInfo> errorInfo;
        QVERIFY(script->execute(errorInfo) && !errorInfo);
        cached.append(timer.nsecsElapsed() / 1000);
        timer.restart();
        QVERIFY(chromeScript()->execute(errorInfo) && !errorInfo);
        cold.append(timer.nsecsElapsed() / 1000);
    }
    qInfo(
        "%s: a query costs %lld us with the page found before (worst %lld), %lld us without (worst %lld); medians of 9",
        QTest::currentDataTag(), median(cached), std::ranges::max(cached), median(cold), std::ranges::max(cold));
}

void BrowserDomainsTest::webSessionsFollowTheTabsIntoTheUpload() {
    QVERIFY(DesktopUser::pressKeys(QStringLiteral("ctrl+1")));
    startTracking();
    QCOMPARE(latestAppSession().appName(), chromeName);

    clock_.advance(10);
    QTRY_VERIFY_WITH_TIMEOUT(pollShows(loopback), patience);
    clock_.advance(20);
    QVERIFY(DesktopUser::pressKeys(QStringLiteral("ctrl+2")));
    QTRY_VERIFY_WITH_TIMEOUT(pollShows(localhost), patience);
    clock_.advance(20);
    timers_->fireEvery(uploadInterval);
    runQueuedWork();

    std::optional<nlohmann::json> upload;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const nlohmann::json& request : fakeService_->requests())
                if (request["path"] == "/api/v1/user_activities")
                    upload = nlohmann::json::parse(request["body"].get<std::string>());
            return upload.has_value();
        }(),
        patience);
    const nlohmann::json& chrome = (*upload)["user_activities"].back();
    QCOMPARE(text(chrome["desktop_app_attributes"]["app_name"]), chromeName);
    const nlohmann::json& web = chrome["web_sessions_attributes"];
    QCOMPARE(web.size(), std::size_t(2));
    // 127.0.0.1 is not on the category list, localhost is; each session runs from the poll that saw its domain.
    QCOMPARE(text(web[0]["web_domain_attributes"]["domain"]), QStringLiteral("unlisted"));
    QCOMPARE(text(web[0]["start_time"]), QStringLiteral("2024-01-15 09:00:10"));
    QCOMPARE(text(web[0]["end_time"]), QStringLiteral("2024-01-15 09:00:30"));
    QCOMPARE(text(web[1]["web_domain_attributes"]["domain"]), localhost);
    QCOMPARE(text(web[1]["start_time"]), QStringLiteral("2024-01-15 09:00:30"));
    QCOMPARE(text(web[1]["end_time"]), QStringLiteral("2024-01-15 09:00:50"));
}

// The user's way out of a refusal: the browser started while the session's accessibility was off, the warning, the
// switch that the window's "Open Settings" turns, and the browser's restart.
void BrowserDomainsTest::refusalEndsWithTheSwitchAndARestart() {
    QVERIFY(coordinator_);
    if (!ownsAccessibilitySwitch_)
        QSKIP("the session's accessibility switch may be the user's: run under dbus-run-session with "
              "GSETTINGS_BACKEND=memory");
    AccessibilitySwitch accessibility(QDBusConnection::sessionBus());
    // The browser so far had accessibility from its environment, which leaves the session's switch off.
    QCOMPARE(QCoro::waitFor(accessibility.isOn()), std::optional<bool>(false));
    ChromiumBrowser browser(false, {pages_->url(loopback, QStringLiteral("first"))});
    const xcb_window_t window = browser.waitForWindow();
    QVERIFY(window != XCB_WINDOW_NONE);
    activate(window, browser.pid());

    QCOMPARE(query(chromeScript()), failure(AtspiScriptLibrary::notAllowedErrorNumber));
    // Tracking records the refusal, which turns the tray icon to its warning.
    const AutomationPermissionStore& permissions = coordinator_->automationPermissionStore();
    const StatusBarIconState icon(coordinator_->statsStore(), permissions);
    QCOMPARE(imageName(icon), QStringLiteral("StatusBarIcon"));
    const QString domainBefore = lastDomain();
    QVERIFY(poll());
    QCOMPARE(lastDomain(), domainBefore);
    QCOMPARE(permissions.deniedBrowserList().size(), std::size_t(1));
    QCOMPARE(permissions.deniedBrowserList().front().appName, chromeName);
    QCOMPARE(imageName(icon), QStringLiteral("StatusBarIconLoggedOut"));

    QVERIFY(QCoro::waitFor(accessibility.switchOn()));
    QCOMPARE(QCoro::waitFor(accessibility.isOn()), std::optional<bool>(true));
    // The running browser still refuses; restarted, it reads the switch and shows its page.
    browser.restart();
    const xcb_window_t restarted = browser.waitForWindow();
    QVERIFY(restarted != XCB_WINDOW_NONE);
    activate(restarted, browser.pid());
    QTRY_COMPARE_WITH_TIMEOUT(query(chromeScript()), page(pages_->url(loopback, QStringLiteral("first"))), patience);
    QVERIFY(pollShows(loopback));
    QVERIFY(permissions.deniedBrowserList().empty());
    QCOMPARE(imageName(icon), QStringLiteral("StatusBarIcon"));
}

void BrowserDomainsTest::stalledBrowserTimesOutWhileTrackingGoesOn() {
    QVERIFY(coordinator_);
    X11WindowProcess editor("editor", "Editor");
    QVERIFY(editor.id() != XCB_WINDOW_NONE);
    activate(chromeWindow_, chrome_->pid());
    runQueuedWork();
    QCOMPARE(latestAppSession().appName(), chromeName);
    chrome_->pause();

    // A query of its own, timed, and tracking's poll: both wait for the stopped browser.
    std::optional<Answer> answer;
    QElapsedTimer elapsed;
    elapsed.start();
    service_.execute(chromeScript(), chromeName, errorLogger_,
                     [&](std::shared_ptr<ScriptLibraryResponseProtocol>, std::shared_ptr<const ReportableError> error) {
                         const auto* failed = dynamic_cast<const ScriptExecutionError*>(error.get());
                         answer = failed ? failure(failed->errorNumber.value_or(0)) : page(QString());
                     });
    const int queriesBefore = *trackingQueries_;
    timers_->fireEvery(webPollingInterval);
    QTRY_COMPARE(trackingQueries_->load(), queriesBefore + 1);
    QVERIFY(isQueryInFlight());
    // The next tick finds the query still running and starts none.
    timers_->fireEvery(webPollingInterval);

    // Meanwhile the user switches to another application, and tracking follows.
    QVERIFY(DesktopUser::activate(editor.id()));
    QTRY_COMPARE_WITH_TIMEOUT(workspace_->frontmostProcess()->get().applicationName, QStringLiteral("Editor"),
                              patience);
    runQueuedWork();
    QCOMPARE(latestAppSession().appName(), QStringLiteral("Editor"));
    QVERIFY(!answer.has_value());
    QVERIFY(isQueryInFlight());

    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), patience);
    QCOMPARE(*answer, failure(AtspiScriptLibrary::timedOutErrorNumber));
    // D-Bus's time-outs run on coarse timers, which may fire a few per cent early.
    QVERIFY2(elapsed.elapsed() >= queryTimeout.count() * 9 / 10 && elapsed.elapsed() < queryTimeout.count() + patience,
             qPrintable(QString::number(elapsed.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(!isQueryInFlight(), patience);
    QCOMPARE(trackingQueries_->load(), queriesBefore + 1);
    chrome_->resume();
}

QTEST_GUILESS_MAIN(BrowserDomainsTest)
#include "tst_browserdomains.moc"
