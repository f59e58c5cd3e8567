#include "tests/support/FakeScriptLibrary.h"
#include "tests/support/FakeScriptService.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/QueuedWork.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tracking/services/ScriptReply.h"
#include "tracking/web/WebAppleScriptGenerator.h"
#include "tracking/web/WebScriptCache.h"
#include "tracking/web/WebSessionController.h"

#include <QCoreApplication>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString chrome = "Google Chrome";
const QString chromeId = "com.google.Chrome";
constexpr double minimumSeconds = 5;

// One poll: `after` seconds after the previous moment, answered with the URL (nullopt: a reply without text).
struct Poll {
    int after = 0;
    std::optional<QString> url;
};

} // namespace

class WebSessionControllerTest : public QObject {
    Q_OBJECT

    ManualClock clock;
    QDateTime start;
    std::shared_ptr<ManualTimerProvider> timers;
    std::shared_ptr<FakeScriptService> scripts;
    std::shared_ptr<RecordingErrorLogger> logger;
    std::unique_ptr<AutomationPermissionStore> store;
    std::shared_ptr<AppSession> session;
    QStringList scriptSources;
    bool refusesScripts = false;

    WebSessionController::Dependencies dependencies() {
        return {
            .scriptService = scripts,
            .errorLogger = logger,
            .timerProvider = timers,
            .webSessionType = [](const QString& domain,
                                 const QDateTime& at) { return std::make_shared<WebSession>(domain, at); },
            .permissionStore = store.get(),
            .clock = clock.clock(),
            .webPollingInterval = 3,
            .minWebSessionDuration = minimumSeconds,
            .scriptType = [this](const QString& source) -> std::shared_ptr<ScriptLibraryProtocol> {
                scriptSources << source;
                return refusesScripts ? nullptr : std::make_shared<FakeScriptLibrary>();
            },
        };
    }

    std::shared_ptr<WebSessionController> makeController(std::shared_ptr<AppSessionProtocol> appSession = {}) {
        return WebSessionController::make(appSession ? appSession : session, dependencies());
    }

    std::shared_ptr<WebSessionController> pollingController() {
        auto controller = makeController();
        controller->startPolling();
        runQueuedWork();
        return controller;
    }

    // Moves the clock on and lets every polling timer fire.
    void tick(double seconds) {
        clock.advance(seconds);
        timers->fireAll();
    }

    // Answers the latest query as the script service would, and runs the result handling.
    void answer(std::shared_ptr<ScriptLibraryResponseProtocol> reply,
                std::shared_ptr<const ReportableError> error = {}) {
        scripts->executions.back().completion(std::move(reply), std::move(error));
        runQueuedWork();
    }

    void answer(const std::optional<QString>& url) { answer(std::make_shared<ScriptReply>(url)); }

    void poll(const Poll& poll) {
        tick(poll.after);
        answer(poll.url);
    }

    // The web sessions as "domain start-end" in seconds after the start, "domain start-" while open.
    QStringList webSessions() const {
        QStringList described;
        for (const auto& webSession : session->webSessions()) {
            const auto end = webSession->endTime();
            described << QStringLiteral("%1 %2-%3")
                             .arg(webSession->webDomain().domain)
                             .arg(start.secsTo(webSession->startTime()))
                             .arg(end ? QString::number(start.secsTo(*end)) : QString());
        }
        return described;
    }

    // A closed web session, as an earlier controller of the application session left it.
    void addClosedWebSession(const QString& domain, int from, int to) {
        auto webSession = std::make_shared<WebSession>(domain, start.addSecs(from));
        webSession->end(start.addSecs(to));
        session->webSessions().push_back(webSession);
    }

private slots:
    void init() {
        clock = ManualClock();
        start = clock.now();
        timers = std::make_shared<ManualTimerProvider>();
        scripts = std::make_shared<FakeScriptService>();
        logger = std::make_shared<RecordingErrorLogger>();
        store = std::make_unique<AutomationPermissionStore>();
        session = std::make_shared<AppSession>(chrome, chromeId, start);
        scriptSources.clear();
        refusesScripts = false;
        WebScriptCache::shared() = {};
    }

    void cleanup() {
        runQueuedWork(); // leftovers of a failed test must not reach the next one
    }

    void firstPollComesOneIntervalAfterTheTimerIsCreated() {
        const auto controller = makeController();
        controller->startPolling();
        QVERIFY(timers->timers().empty()); // creation is queued
        QCOMPARE(scripts->compiledBrowsers, QStringList{chrome});
        QCOMPARE(scriptSources, QStringList{WebAppleScriptGenerator::script(chrome)});

        runQueuedWork();
        QCOMPARE(timers->timers().size(), 1u);
        QCOMPARE(timers->timers().front()->intervalSeconds, 3.0);
        QVERIFY(timers->timers().front()->repeats);
        QVERIFY(scripts->executions.empty());

        tick(3);
        QCOMPARE(scripts->executions.size(), 1u);
        QCOMPARE(scripts->executions.front().browser, chrome);
    }

    void scriptThatCannotBeMadeMeansNoPolling() {
        refusesScripts = true;
        const auto controller = pollingController();
        QVERIFY(timers->timers().empty());
        QVERIFY(scripts->compiledBrowsers.isEmpty());
        QVERIFY(WebScriptCache::shared().cachedScripts.isEmpty());
        QVERIFY(logger->reports.isEmpty());
    }

    void secondControllerReusesTheCachedScript() {
        const auto first = pollingController();
        const auto second = makeController(std::make_shared<AppSession>(chrome, chromeId, start));
        second->startPolling();
        runQueuedWork();

        QCOMPARE(scripts->madeScripts, 1);
        QCOMPARE(scripts->compiledBrowsers, QStringList{chrome});
        QCOMPARE(timers->validCount(), 2u);
    }

    void polls_data() {
        QTest::addColumn<QList<Poll>>("polls");
        QTest::addColumn<QStringList>("expected");

        const std::optional<QString> a = "https://a.com/x", b = "https://www.b.com/", noText;
        QTest::newRow("same domain twice keeps one session")
            << QList<Poll>{{10, a}, {10, "https://A.com/other"}} << QStringList{"a.com 10-"};
        QTest::newRow("a to b ends a at the poll")
            << QList<Poll>{{10, a}, {10, b}} << QStringList{"a.com 10-20", "b.com 20-"};
        QTest::newRow("no host ends the session until a host is seen again")
            << QList<Poll>{{10, a}, {10, "about:blank"}, {10, "not a url"}, {10, a}}
            << QStringList{"a.com 10-20", "a.com 40-"};
        QTest::newRow("a reply without text changes nothing")
            << QList<Poll>{{10, a}, {10, noText}} << QStringList{"a.com 10-"};
        QTest::newRow("one second short of the minimum is discarded")
            << QList<Poll>{{10, a}, {int(minimumSeconds) - 1, b}} << QStringList{"b.com 14-"};
        QTest::newRow("exactly the minimum stays")
            << QList<Poll>{{10, a}, {int(minimumSeconds), b}} << QStringList{"a.com 10-15", "b.com 15-"};
    }
    void polls() {
        QFETCH(QList<Poll>, polls);
        QFETCH(QStringList, expected);

        const auto controller = pollingController();
        for (const Poll& p : polls)
            poll(p);
        QCOMPARE(webSessions(), expected);
        QVERIFY(WebScriptCache::shared().browsersWithQueryInFlight.isEmpty());
    }

    void stopping_data() {
        QTest::addColumn<bool>("byRelease");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("expected");

        for (const bool byRelease : {false, true}) {
            const char* how = byRelease ? "released" : "stopped";
            QTest::addRow("%s one second short", how) << byRelease << int(minimumSeconds) - 1 << QStringList{};
            QTest::addRow("%s at the minimum", how) << byRelease << int(minimumSeconds) << QStringList{"a.com 10-15"};
        }
    }
    void stopping() {
        QFETCH(bool, byRelease);
        QFETCH(int, seconds);
        QFETCH(QStringList, expected);

        auto controller = pollingController();
        poll({10, "https://a.com/"});
        clock.advance(seconds);
        if (byRelease)
            controller.reset();
        else
            controller->stopPolling();
        QCOMPARE(webSessions(), expected);
        QCOMPARE(timers->validCount(), 0u);
    }

    void factoryBuildsControllersThatStopWhenReleased() {
        auto controller = WebSessionController::factory(dependencies())(session);
        QCOMPARE(controller->appSession(), session);
        controller->startPolling();
        runQueuedWork();
        poll({10, "https://a.com/"});

        clock.advance(10);
        controller.reset();
        QCOMPARE(webSessions(), QStringList{"a.com 10-20"});
        QCOMPARE(timers->validCount(), 0u);
    }

    void tickWithAQueryInFlightSendsNothing() {
        const auto controller = pollingController();
        // Another controller for the same browser shares the in-flight mark.
        const auto other = makeController(std::make_shared<AppSession>(chrome, chromeId, start));
        other->startPolling();
        runQueuedWork();

        tick(3);
        QCOMPARE(scripts->executions.size(), 1u);
        tick(3);
        QCOMPARE(scripts->executions.size(), 1u);

        answer("https://a.com/");
        tick(3);
        QCOMPARE(scripts->executions.size(), 2u);
    }

    void resultForAReleasedControllerStillClearsTheInFlightMark() {
        auto controller = pollingController();
        store->recordDenied(chromeId, chrome, start);
        tick(3);
        controller.reset();

        answer("https://a.com/");
        QVERIFY(WebScriptCache::shared().browsersWithQueryInFlight.isEmpty());
        QVERIFY(session->webSessions().empty());
        QVERIFY(store->hasDeniedBrowsers()); // nothing acts for a controller that is gone

        const auto next = pollingController();
        tick(3);
        QCOMPARE(scripts->executions.size(), 2u);
    }

    void permission_data() {
        QTest::addColumn<bool>("sessionEnded");
        QTest::addColumn<std::optional<QString>>("replyText");
        QTest::addColumn<std::optional<int>>("errorNumber");
        QTest::addColumn<bool>("deniedBefore");
        QTest::addColumn<bool>("deniedAfter");

        const std::optional<QString> noReply, url = "https://b.com/", noUrl = "not a url";
        const std::optional<int> noError, refused = -1743, otherError = -1728;
        for (const bool ended : {false, true}) {
            const char* when = ended ? "after the session ended" : "while active";
            QTest::addRow("refusal is recorded, %s", when) << ended << noReply << refused << false << true;
            QTest::addRow("a URL clears a refusal, %s", when) << ended << url << noError << true << false;
            QTest::addRow("any text clears a refusal, %s", when) << ended << noUrl << noError << true << false;
        }
        QTest::newRow("a reply without text keeps a refusal") << false << noReply << noError << true << true;
        QTest::newRow("another error keeps a refusal") << false << noReply << otherError << true << true;
        QTest::newRow("another error records nothing") << false << noReply << otherError << false << false;
    }
    void permission() {
        QFETCH(bool, sessionEnded);
        QFETCH(std::optional<QString>, replyText);
        QFETCH(std::optional<int>, errorNumber);
        QFETCH(bool, deniedBefore);
        QFETCH(bool, deniedAfter);

        const auto controller = pollingController();
        poll({10, "https://a.com/"});
        if (deniedBefore)
            store->recordDenied(chromeId, chrome, start);
        if (sessionEnded)
            session->end(clock.now());
        const QStringList before = webSessions();

        tick(3);
        if (errorNumber)
            answer(nullptr, std::make_shared<ScriptExecutionError>(chrome, errorNumber, std::nullopt));
        else
            answer(replyText ? std::make_shared<ScriptReply>(replyText) : nullptr);

        QCOMPARE(store->hasDeniedBrowsers(), deniedAfter);
        if (sessionEnded)
            QCOMPARE(webSessions(), before);
    }

    void refusalIsRecordedWhenItsWorkRuns() {
        const auto controller = pollingController();
        tick(3);
        scripts->executions.back().completion(nullptr,
                                              std::make_shared<ScriptExecutionError>(chrome, -1743, std::nullopt));
        QCoreApplication::processEvents(); // the result handling queues the store's update
        QVERIFY(!store->hasDeniedBrowsers());

        clock.advance(7);
        QCoreApplication::processEvents();
        const std::vector<DeniedBrowser> expected{{chromeId, chrome, start.addSecs(10)}};
        QVERIFY(store->deniedBrowserList() == expected);
    }

    void resumeReopensTheLastWebSession() {
        auto first = pollingController();
        poll({10, "https://a.com/"});
        // The application session ends at 20 and is resumed at 50, as the application-session controller does it.
        clock.advance(10);
        first->stopPolling();
        session->end(clock.now());
        clock.advance(30);
        session->setEndTime(std::nullopt);
        const auto second = makeController();
        first.reset();
        second->startPolling();
        second->resumeLastWebSession();
        runQueuedWork();

        QCOMPARE(webSessions(), QStringList{"a.com 10-"});
        QCOMPARE(second->domain(), std::optional<QString>("a.com"));
        poll({3, "https://a.com/"});
        QCOMPARE(webSessions(), QStringList{"a.com 10-"});
        poll({3, "https://b.com/"});
        QCOMPARE(webSessions(), (QStringList{"a.com 10-56", "b.com 56-"}));
    }

    // A resumed application session gets a new controller while the old one's timer creation is still queued.
    void oldControllerLeavesTheNewOnesWorkAlone_data() {
        QTest::addColumn<bool>("stopOld");
        QTest::addColumn<bool>("releaseOldEarly");

        QTest::newRow("stopped, released later") << true << false;
        QTest::newRow("released") << false << true;
        QTest::newRow("stopped and released") << true << true;
    }
    void oldControllerLeavesTheNewOnesWorkAlone() {
        QFETCH(bool, stopOld);
        QFETCH(bool, releaseOldEarly);

        addClosedWebSession("a.com", 10, 20);
        clock.advance(30);
        auto old = makeController();
        old->startPolling();
        if (stopOld)
            old->stopPolling();
        if (releaseOldEarly)
            old.reset();
        const auto current = makeController();
        current->startPolling();
        current->resumeLastWebSession();
        runQueuedWork();
        old.reset();
        runQueuedWork();

        QCOMPARE(timers->timers().size(), 1u); // the current controller's only
        QCOMPARE(timers->validCount(), 1u);
        QCOMPARE(webSessions(), QStringList{"a.com 10-"});
    }

    void stoppedControllerIgnoresALateResult() {
        const auto controller = pollingController();
        poll({10, "https://a.com/"});
        tick(10);
        controller->stopPolling();

        answer("https://b.com/"); // the application session is still active: only the stop keeps this away
        QCOMPARE(webSessions(), QStringList{"a.com 10-20"});
    }
};

QTEST_GUILESS_MAIN(WebSessionControllerTest)
#include "tst_websessioncontroller.moc"
