/*
 * Exercises UserActivityController over the real session batch controller of a TrackingHarness,
 * with scripted API replies, fake stores and a manual upload timer. Each test builds a
 * CoordinatorFixture, starts tracking, moves the harness clock and fires the timer through tick.
 * It then drains the queued coroutine work before checking the batch, the statistics store, the
 * dispatcher's recorded calls and the reporter. The cases cover refreshing before encoding,
 * single-flight uploads, replies arriving for an earlier tracking run, and failure counting. They
 * also cover reports of sessions dropped at the retained cap, sign-out after lasting
 * authentication failures, and what a flush answers and drops.
 */
#include "sync/activity/UserActivityController.h"
#include "sync/approvedlist/HashedName.h"
#include "sync/privacy/PrivacySettings.h"
#include "tests/support/FakeApprovedListStore.h"
#include "tests/support/FakeAuthController.h"
#include "tests/support/FakeURLSession.h"
#include "tests/support/FakeUnlistedTimeReporter.h"
#include "tests/support/Gate.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/QueuedWork.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tests/support/ScriptedAPIDispatcher.h"
#include "tests/support/TrackingHarness.h"
#include "tracking/web/AutomationPermissionStore.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// An application as the harness workspace sees it: start makes it frontmost by both values, and
// upload bodies and reporter records name it by bundleIdentifier.
struct App {
    QString name;
    QString bundleIdentifier;
};
const App mail{QStringLiteral("Mail"), QStringLiteral("com.apple.mail")};
const App notes{QStringLiteral("Notes"), QStringLiteral("com.apple.Notes")};
const App safari{QStringLiteral("Safari"), QStringLiteral("com.apple.Safari")};

// A report of sessions lost at the retained-session cap, as the error logger received it.
struct DroppedReport {
    // Read from the report's userInfo under fixed keys; a missing key reads as 0 or false.
    int droppedCount;
    int cap;
    bool isFinalTally;
};
// Seconds between uploads; the start test checks that the repeating upload timer is created with
// exactly this interval.
constexpr double uploadPeriod = 30;

using Call = ScriptedAPIDispatcher::Call;

// A batch that cannot be written, as a failing encoder would leave it.
class UnencodableBatch final : public SessionBatchProtocol {
public:
    AppSessions& appSessions() override { return appSessions_; }
    const AppSessions& appSessions() const override { return appSessions_; }
    MusicSessions& musicSessions() override { return musicSessions_; }
    const MusicSessions& musicSessions() const override { return musicSessions_; }
    double appSwitchingTime() const override { return 0; }
    void setAppSwitchingTime(double) override {}
    int appSwitchingCount() const override { return 0; }
    void setAppSwitchingCount(int) override {}
    // Throws on every encode, so each tick fails before anything is sent; the encoding test
    // expects the failure to be counted while the sessions stay in this batch and the error logger
    // gets nothing.
    QByteArray encode(const EncodingContext&, const QDateTime&) override { throw std::runtime_error("unencodable"); }

private:
    AppSessions appSessions_;
    MusicSessions musicSessions_;
};

// Collects the name of each tracked time in order, so a reporter record can be compared with a
// plain list.
QStringList names(const std::vector<TrackedTime>& trackedTimes) {
    QStringList result;
    for (const TrackedTime& trackedTime : trackedTimes)
        result << trackedTime.name;
    return result;
}

} // namespace

// Registers the types so QTest::addColumn and QFETCH can carry them in the flush data table.
Q_DECLARE_METATYPE(APIUploadResult)
Q_DECLARE_METATYPE(UploadOutcome)

// The coordinator over the real batch controller with faked platform services, a scripted activity API, and the
// upload timer in the test's hands.
class CoordinatorFixture {
public:
    TrackingHarness harness;
    ManualTimerProvider uploadTimers;
    // Records each call for the counts the tests check; tests enqueue the replies they care about,
    // and a tick with nothing enqueued is delivered, as the third tick of the failure test shows.
    std::shared_ptr<ScriptedAPIDispatcher> dispatcher = std::make_shared<ScriptedAPIDispatcher>();
    // Only cancelled: the dispatcher above answers every request.
    std::shared_ptr<FakeURLSession> session = std::make_shared<FakeURLSession>();
    // hasAccessToken gates every tick; logOutCalls counts the automatic sign-outs.
    std::shared_ptr<FakeAuthController> auth = std::make_shared<FakeAuthController>();
    // Serves list to the controller and counts refreshes; a refreshGate, when set, holds a refresh
    // until it is opened.
    std::shared_ptr<FakeApprovedListStore> lists = std::make_shared<FakeApprovedListStore>();
    // Receives the tracked times each delivered upload hands on, and shows whether it is running.
    std::shared_ptr<FakeUnlistedTimeReporter> reporter = std::make_shared<FakeUnlistedTimeReporter>();
    std::shared_ptr<RecordingErrorLogger> errors = std::make_shared<RecordingErrorLogger>();
    AutomationPermissionStore permissions;
    // Read through the lambda below at each use, so an encoded body's offset follows this zone at
    // the clock's moment of encoding.
    QTimeZone zone{"Europe/Berlin"};
    // Declared after everything it is given, because members are built in declaration order; it is
    // also destroyed before them, so no dependency goes away under it.
    std::shared_ptr<UserActivityController> controller = std::make_shared<UserActivityController>(
        UserActivityController::Dependencies{.timeBetweenAPISendsInSeconds = uploadPeriod,
                                             .errorLogger = errors,
                                             .timerProvider = uploadTimers,
                                             .timeZoneProvider = [this] { return zone; },
                                             .now = harness.clock.clock(),
                                             .apiDispatcher = dispatcher,
                                             .urlSession = session,
                                             .sessionBatchController = harness.controller,
                                             .keychainHelper = std::make_shared<InMemoryKeychain>(),
                                             .defaults = harness.defaults,
                                             .authController = auth,
                                             .automationPermissionStore = permissions,
                                             .approvedListStore = lists,
                                             .unlistedTimeReporter = reporter});

    // Stops tracking and drains the queued work so no coroutine resumes into members that are
    // already destroyed.
    ~CoordinatorFixture() {
        controller->stopTracking();
        runQueuedWork();
    }

    ActivityStatsStore& stats() { return controller->statsStore(); }
    // Fetched from the batch controller each time, because a test may swap the batch with
    // setSessionBatch.
    SessionBatchProtocol& batch() { return controller->sessionBatchController().sessionBatch(); }

    // Starts with the application (Mail unless told) frontmost and lets the summary refresh of the start run.
    void start(const App& frontmost = mail) {
        // Set before startTracking so the session the start opens belongs to this application.
        harness.workspace.frontmost = RunningApplication{frontmost.name, frontmost.bundleIdentifier};
        controller->startTracking();
        // Runs the summary and list refreshes the start queued; without this they would wait until
        // the next drain.
        runQueuedWork();
    }
    // Mail for a minute, then Notes: Mail's session is closed, Notes' is open.
    void switchToNotes() {
        harness.advance(60);
        harness.activate(notes.name, notes.bundleIdentifier);
        // Afterwards the batch holds Mail's closed session of 60 seconds and Notes' open one, 10
        // seconds old.
        harness.advance(10);
    }
    void tick() {
        // Fires the upload timer; the tick's refresh and upload only run, and an unheld reply only
        // arrives, when the queued work is drained.
        uploadTimers.fireAll();
        runQueuedWork();
    }
    // Closed sessions of one application, oldest first, each a second long.
    void addClosedSessions(int count) {
        auto& sessions = batch().appSessions();
        // Starting 10000 seconds back keeps every added session ended before now, even for counts
        // past the retained cap of 2000.
        const QDateTime start = harness.clock.now().addSecs(-10000);
        for (int i = 0; i < count; ++i) {
            auto session = std::make_shared<AppSession>(mail.name, mail.bundleIdentifier, start.addSecs(i));
            session->end(start.addSecs(i + 1));
            // Inserts before the last element, which after start is the open session, so that one
            // stays last: [open] with a count of 2 becomes [closed 0, closed 1, open]. On an empty
            // batch the first session goes at the end.
            sessions.insert(sessions.end() - (sessions.empty() ? 0 : 1), session);
        }
    }
    nlohmann::json lastUploadBody() const {
        // Walks the calls newest first and parses the body of the latest upload; with no upload it
        // answers an empty value.
        for (auto call = dispatcher->calls.rbegin(); call != dispatcher->calls.rend(); ++call)
            if (call->kind == Call::upload)
                return nlohmann::json::parse(call->body.toStdString());
        return {};
    }
    QList<DroppedReport> droppedReports() const {
        QList<DroppedReport> reports;
        for (const auto& report : errors->reports) {
            // Only dropped-session reports count; other errors the logger received are skipped.
            if (report.domain != QLatin1String("DroppedSessionsError"))
                continue;
            reports.append({report.userInfo.value(QStringLiteral("Dropped App Sessions")).toInt(),
                            report.userInfo.value(QStringLiteral("Retained Session Cap")).toInt(),
                            report.userInfo.value(QStringLiteral("Final Tally")).toBool()});
        }
        return reports;
    }
};

class UserActivityControllerTest : public QObject {
    Q_OBJECT

private slots:
    void startAndStopTrackingAsOneUnit() {
        CoordinatorFixture fixture;
        // A switching count and two closed sessions set before the start show what the start
        // clears and what it keeps.
        fixture.batch().setAppSwitchingCount(4);
        fixture.addClosedSessions(2);
        fixture.start();

        // The batch is emptied (switching kept) before tracking opens Mail's session; the summary and the category
        // list are refreshed after the start returned.
        QCOMPARE(fixture.batch().appSwitchingCount(), 4);
        QCOMPARE(fixture.batch().appSessions().size(), std::size_t(1));
        QCOMPARE(fixture.batch().appSessions().front()->bundleIdentifier(), mail.bundleIdentifier);
        QCOMPARE(fixture.dispatcher->count(Call::summary), std::size_t(1));
        QCOMPARE(fixture.lists->refreshes, 1);
        QVERIFY(fixture.reporter->isRunning);
        QCOMPARE(fixture.uploadTimers.validCount(), std::size_t(1));
        QCOMPARE(fixture.uploadTimers.timers().back()->intervalSeconds, uploadPeriod);
        QVERIFY(fixture.uploadTimers.timers().back()->repeats);
        // 3600 is the total from the summary reply that the start's refresh applied.
        QCOMPARE(fixture.stats().totalTimeSeconds(), std::optional<qint64>(3600));

        const int run = fixture.controller->trackingRun();
        // A stop advances the run number by one; replies belonging to the old run are then
        // recognised and not applied.
        fixture.controller->stopTracking();
        QCOMPARE(fixture.controller->trackingRun(), run + 1);
        QCOMPARE(fixture.uploadTimers.validCount(), std::size_t(0));
        QVERIFY(!fixture.reporter->isRunning);
        QVERIFY(fixture.batch().appSessions().empty());
    }

    void tickWithoutAccessTokenDoesNothing() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.switchToNotes();
        // With no token the tick returns before refreshing or calling the API, and counts no
        // failure.
        fixture.auth->hasAccessToken = false;
        const int refreshes = fixture.lists->refreshes;
        const std::size_t calls = fixture.dispatcher->calls.size();

        fixture.tick();

        QCOMPARE(fixture.lists->refreshes, refreshes);
        QCOMPARE(fixture.dispatcher->calls.size(), calls);
        QCOMPARE(fixture.stats().consecutiveFailureCount, 0);
    }

    void emptyBatchFetchesSummaryOnlyWithoutData_data() {
        QTest::addColumn<bool>("hasLastUpdated");
        QTest::newRow("no last-updated time") << false;
        QTest::newRow("last-updated time held") << true;
    }

    void emptyBatchFetchesSummaryOnlyWithoutData() {
        QFETCH(bool, hasLastUpdated);
        CoordinatorFixture fixture;
        fixture.start();
        fixture.batch().appSessions().clear();
        // Applying an empty summary leaves the store without a last-updated time.
        if (!hasLastUpdated)
            fixture.stats().apply({});
        const std::size_t summaries = fixture.dispatcher->count(Call::summary);

        fixture.tick();

        QCOMPARE(fixture.dispatcher->count(Call::upload), std::size_t(0));
        // With no sessions nothing is uploaded; a summary is fetched instead, but only when no
        // last-updated time is held.
        QCOMPARE(fixture.dispatcher->count(Call::summary), summaries + (hasLastUpdated ? 0 : 1));
        QVERIFY(fixture.reporter->records.empty());
    }

    void deliveredUploadRemovesSentSessionsAndAppliesTheReply() {
        CoordinatorFixture fixture;
        ApprovedList list;
        list.sites.insert(hashedName(QStringLiteral("example.com")), {});
        fixture.lists->list = list;
        // The setting is on and marked unsynced, so it stays pending until an upload carries it
        // and the reply confirms it.
        fixture.harness.defaults.setBool(QLatin1String(privacyKeys::shareUnlistedTime), true);
        fixture.harness.defaults.setBool(QLatin1String(privacyKeys::shareUnlistedTimeUnsynced), true);
        fixture.start();
        fixture.switchToNotes();
        ApiActivityUploadResponseData reply = ScriptedAPIDispatcher::defaultReply();
        // A total different from the start's 3600, so its arrival in the store shows the reply was
        // applied.
        reply.totalTime = 7200;
        reply.shareUnlistedTime = true;
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::success(reply));

        fixture.tick();

        // The pending setting went out with the batch, the reply confirmed it.
        const nlohmann::json body = fixture.lastUploadBody();
        QCOMPARE(body.at("share_unlisted_time").get<bool>(), true);
        QVERIFY(
            !fixture.harness.defaults.boolValue(QLatin1String(privacyKeys::shareUnlistedTimeUnsynced)).value_or(false));
        QCOMPARE(fixture.stats().totalTimeSeconds(), std::optional<qint64>(7200));
        // Mail's closed session left the batch and went to the reporter; Notes' open one stays.
        QCOMPARE(fixture.batch().appSessions().size(), std::size_t(1));
        QCOMPARE(fixture.batch().appSessions().front()->bundleIdentifier(), notes.bundleIdentifier);
        QCOMPARE(fixture.reporter->records.size(), std::size_t(1));
        // The reporter gets the bundle identifier of Mail's session, the one that left the batch.
        QCOMPARE(names(fixture.reporter->records.front()), QStringList{mail.bundleIdentifier});
        QVERIFY(!fixture.controller->isUploadInFlight());
    }

    // The usual upload: the browser is still frontmost, and the web sessions it finished go out and leave it while
    // it stays open.
    void finishedWebSessionsOfAnOpenBrowserSessionAreDelivered() {
        CoordinatorFixture fixture;
        fixture.start(safari);
        const auto browserSession = fixture.batch().appSessions().front();
        const QDateTime start = fixture.harness.clock.now();
        const auto finished = std::make_shared<WebSession>(QStringLiteral("example.com"), start);
        finished->end(start.addSecs(40));
        const auto open = std::make_shared<WebSession>(QStringLiteral("example.org"), start.addSecs(40));
        // The browser session holds one web session that ended after 40 seconds and one still open
        // from then on.
        browserSession->webSessions() = {finished, open};
        fixture.harness.advance(60);

        fixture.tick();

        QCOMPARE(fixture.dispatcher->count(Call::upload), std::size_t(1));
        QCOMPARE(fixture.batch().appSessions(), SessionBatchProtocol::AppSessions{browserSession});
        QVERIFY(browserSession->isActive());
        QCOMPARE(browserSession->webSessions(), AppSessionProtocol::WebSessions{open});
        QCOMPARE(fixture.reporter->records.size(), std::size_t(1));
        // The reporter records the finished web session under its domain, not under the browser's
        // identifier.
        QCOMPARE(names(fixture.reporter->records.front()), QStringList{QStringLiteral("example.com")});
    }

    // The category list is refreshed before the batch is encoded, so the upload names what the fresh list allows.
    void tickUploadsAfterTheCategoryListRefresh() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.switchToNotes();
        Gate refresh;
        // The gate holds the tick's refresh, so the tick cannot encode until the gate is opened.
        fixture.lists->refreshGate = &refresh;
        const int refreshes = fixture.lists->refreshes;

        fixture.tick();
        QCOMPARE(fixture.lists->refreshes, refreshes + 1);
        // The refresh has started, but no upload is made while it waits.
        QCOMPARE(fixture.dispatcher->count(Call::upload), std::size_t(0));

        ApprovedList list;
        // The fresh list allows Mail by its hashed bundle identifier, with no category and not
        // sensitive, so the upload carries the identifier.
        list.apps.insert(hashedName(mail.bundleIdentifier), {std::nullopt, false});
        fixture.lists->list = list;
        // Opening the gate lets the refresh finish; draining then runs the encoding and upload
        // that waited for it.
        refresh.open();
        runQueuedWork();

        QCOMPARE(fixture.dispatcher->count(Call::upload), std::size_t(1));
        const nlohmann::json mailSession = fixture.lastUploadBody().at("user_activities").at(0);
        QCOMPARE(mailSession.at("desktop_app_attributes").at("app_identifier").get<std::string>(),
                 mail.bundleIdentifier.toStdString());
    }

    // Every date of one body carries the offset current when it is encoded, also for a session that began before a
    // daylight-saving change.
    void encodingUsesTheOffsetOfTheMoment() {
        CoordinatorFixture fixture;
        // Mail's session starts half an hour before this zone changes to summer time at 01:00 UTC.
        fixture.harness.clock.set(QDateTime::fromString(QStringLiteral("2024-03-31T00:30:00Z"), Qt::ISODate));
        fixture.start();
        fixture.switchToNotes(); // now 00:31:10 UTC, still winter time
        // An hour later the zone is two hours ahead of UTC.
        fixture.harness.clock.set(QDateTime::fromString(QStringLiteral("2024-03-31T01:30:00Z"), Qt::ISODate));

        const nlohmann::json body = nlohmann::json::parse(fixture.controller->encodeSessionBatch().toStdString());

        // The offset at the moment of encoding, 7200 seconds, is used for the whole body.
        QCOMPARE(body.at("timezone_offset").get<int>(), 7200);
        // Mail's start at 00:30 UTC appears as 02:30 under the current offset, not as 01:30 under
        // its own winter offset.
        QCOMPARE(QString::fromStdString(body.dump()).contains(QStringLiteral("\"2024-03-31 02:30:00\"")), true);
    }

    // A tick while an upload is awaited, and a flush, find it in flight and send nothing of their own.
    void uploadsAreSingleFlight() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.switchToNotes();
        // Held replies keep the first upload in flight until completeNext.
        fixture.dispatcher->holdsReplies = true;

        fixture.tick();
        QCOMPARE(fixture.dispatcher->waiting(), std::size_t(1));
        // The second tick finds the upload in flight and sends nothing.
        fixture.tick();
        bool flushed = false;
        // The coroutine lambda takes the fixture and flag as parameters, not captures, because the
        // temporary closure is gone once the call returns while the coroutine frame lives on; the
        // task starts at once and is not awaited here.
        [](CoordinatorFixture& fixture, bool& flushed) -> QCoro::Task<void> {
            auto flushing = fixture.controller->stopTrackingAndFlush();
            co_await std::move(flushing);
            flushed = true;
        }(fixture, flushed);
        runQueuedWork();

        // The flush finished without waiting for the held upload and added no upload of its own.
        QVERIFY(flushed);
        QCOMPARE(fixture.dispatcher->count(Call::upload), std::size_t(1));
        QVERIFY(fixture.controller->isUploadInFlight());
        // Releasing the held reply ends the single flight.
        fixture.dispatcher->completeNext();
        runQueuedWork();
        QVERIFY(!fixture.controller->isUploadInFlight());
    }

    // A reply that arrives after a stop and a restart still takes its delivered sessions out of the batch and hands
    // them on, but leaves the statistics and the settings alone.
    void replyOfAnEarlierRunIsNotApplied() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.switchToNotes();
        fixture.dispatcher->holdsReplies = true;
        // The first run's upload is held; the reply enqueued next is the one it ends with.
        fixture.tick();
        ApiActivityUploadResponseData reply = ScriptedAPIDispatcher::defaultReply();
        // Values that would show in the store and the settings if the stale reply were applied.
        reply.totalTime = 1;
        reply.shareUnlistedTime = true;
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::success(reply));

        fixture.controller->stopTracking();
        // The restart begins a new run, so the held upload's reply belongs to the old run.
        fixture.start(); // its summary refresh waits behind the upload
        fixture.dispatcher->completeNext();
        runQueuedWork();

        // The total stays 3600 and the setting is not written, so the earlier run's reply was not
        // applied.
        QCOMPARE(fixture.stats().totalTimeSeconds(), std::optional<qint64>(3600));
        QVERIFY(!fixture.harness.defaults.contains(QLatin1String(privacyKeys::shareUnlistedTime)));
        QCOMPARE(fixture.reporter->records.size(), std::size_t(1));
        QVERIFY(fixture.reporter->records.front().empty()); // the batch was emptied by the restart
        // Only the session the restart opened remains.
        QCOMPARE(fixture.batch().appSessions().size(), std::size_t(1));

        // The restart's own summary refresh belongs to the current run and is applied.
        fixture.dispatcher->completeNext();
        runQueuedWork();
        // Its reply carries the default total, so the store still reads 3600.
        QCOMPARE(fixture.stats().totalTimeSeconds(), std::optional<qint64>(3600));
    }

    void summaryOfAnEarlierRunAnswersFalse() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.dispatcher->holdsReplies = true;
        std::optional<bool> applied;
        // The refresh is held; the stop below ends its run before the reply arrives.
        [](CoordinatorFixture& fixture, std::optional<bool>& applied) -> QCoro::Task<void> {
            auto refreshing = fixture.controller->refreshActivitySummary();
            applied = co_await std::move(refreshing);
        }(fixture, applied);
        fixture.controller->stopTracking();
        fixture.dispatcher->completeNext();
        runQueuedWork();
        // A refresh whose run has ended answers false instead of applying its reply.
        QCOMPARE(applied, std::optional(false));
    }

    void encodingFailuresShowFromTheSecond() {
        CoordinatorFixture fixture;
        fixture.start();
        auto unencodable = std::make_shared<UnencodableBatch>();
        // One open session gives the batch something to send, so the tick reaches the encoder.
        unencodable->appSessions().push_back(
            std::make_shared<AppSession>(mail.name, mail.bundleIdentifier, fixture.harness.clock.now()));
        // Replaces the controller's batch, so every later tick encodes this one and fails.
        fixture.controller->sessionBatchController().setSessionBatch(unencodable);

        fixture.tick();
        QCOMPARE(fixture.stats().consecutiveFailureCount, 1);
        // A first failure is counted but not shown: the status stays active.
        QVERIFY(fixture.stats().connectionStatus().isActive());
        fixture.tick();
        // From the second failure in a row, the status fails with the data-processing message.
        QCOMPARE(fixture.stats().connectionStatus(),
                 ConnectionStatus::failing(APIFailureReason::withMessage(QStringLiteral("Data processing error"))));

        QCOMPARE(fixture.dispatcher->count(Call::upload), std::size_t(0));
        QCOMPARE(unencodable->appSessions().size(), std::size_t(1));
        QVERIFY(fixture.errors->reports.isEmpty());
        QVERIFY(!fixture.controller->isUploadInFlight());
    }

    void failuresShowFromTheSecondInARow() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.switchToNotes();
        // Two failures in a row; with nothing else enqueued, the third tick is delivered.
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::failure(APIFailureReason::serverError));
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::failure(APIFailureReason::networkUnavailable));

        fixture.tick();
        QVERIFY(fixture.stats().connectionStatus().isActive());
        QCOMPARE(fixture.batch().appSessions().size(), std::size_t(2)); // kept for the next tick
        fixture.tick();
        // The status shows the reason of the latest failure.
        QCOMPARE(fixture.stats().connectionStatus(), ConnectionStatus::failing({APIFailureReason::networkUnavailable}));
        fixture.tick(); // delivered: the count and the state are cleared
        QCOMPARE(fixture.stats().consecutiveFailureCount, 0);
        QVERIFY(fixture.stats().connectionStatus().isActive());
    }

    // Failed uploads dropping 3 and then 5 sessions: the first drop is reported at once, the outage's total when
    // an upload is delivered again.
    void sessionsDroppedDuringAnOutageAreReportedTwice() {
        CoordinatorFixture fixture;
        fixture.start();
        // 2000 plus 2 closed sessions, plus Mail's open one, make 2003: the failed upload keeps
        // 2000 and drops 3.
        fixture.addClosedSessions(SessionBatchController::retainedSessionCap + 2); // with Mail's open one: +3
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::failure(APIFailureReason::serverError));
        fixture.tick();
        // Five more over the cap drop 5, making 8 in this outage, but no second report is sent
        // yet.
        fixture.addClosedSessions(5);
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::failure(APIFailureReason::serverError));
        fixture.tick();

        QCOMPARE(fixture.droppedReports().size(), 1);
        QCOMPARE(fixture.droppedReports().front().droppedCount, 3);
        QCOMPARE(fixture.droppedReports().front().cap, 2000);
        QVERIFY(!fixture.droppedReports().front().isFinalTally);
        QCOMPARE(fixture.controller->droppedSessionsThisOutage(), 8);

        // The third tick is delivered: the outage total of 8 is reported as the final tally and
        // the count is reset.
        fixture.tick();
        QCOMPARE(fixture.droppedReports().size(), 2);
        QCOMPARE(fixture.droppedReports().back().droppedCount, 8);
        QVERIFY(fixture.droppedReports().back().isFinalTally);
        QCOMPARE(fixture.controller->droppedSessionsThisOutage(), 0);
    }

    void restartReportsTheOutageTotal() {
        CoordinatorFixture fixture;
        fixture.start();
        // 2007 closed sessions plus the open one: the failed upload drops 8.
        fixture.addClosedSessions(SessionBatchController::retainedSessionCap + 7);
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::failure(APIFailureReason::networkUnavailable));
        fixture.tick();
        QCOMPARE(fixture.controller->droppedSessionsThisOutage(), 8);

        // Stopping and starting again ends the outage, so its total goes out as a final tally
        // without any delivered upload.
        fixture.controller->stopTracking();
        fixture.controller->startTracking();

        QCOMPARE(fixture.droppedReports().size(), 2);
        QCOMPARE(fixture.droppedReports().back().droppedCount, 8);
        QVERIFY(fixture.droppedReports().back().isFinalTally);
        QCOMPARE(fixture.controller->droppedSessionsThisOutage(), 0);
        // Runs the work the restart queued, since startTracking was called directly rather than
        // through start.
        runQueuedWork();
    }

    // A lasting refusal of the credentials: nothing visible at first, the state from the second, and the
    // automatic sign-out once the window has lasted two hours, without a final upload of its own.
    void notAuthenticatedSignsOutAfterTheWindow() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.switchToNotes();
        // One refusal for each of the three ticks.
        for (int i = 0; i < 3; ++i)
            fixture.dispatcher->enqueue(ScriptedAPIDispatcher::failure(APIFailureReason::notAuthenticated));

        fixture.tick();
        QVERIFY(fixture.stats().connectionStatus().isActive());
        fixture.tick();
        QCOMPARE(fixture.stats().connectionStatus(), ConnectionStatus::failing({APIFailureReason::notAuthenticated}));
        QCOMPARE(fixture.auth->logOutCalls, 0);

        // Moving the clock by the logout timeout makes the failure window last that long, so the
        // next refusal signs out.
        fixture.harness.advance(int(ActivityStatsStore::authFailureLogoutTimeout));
        fixture.tick();

        QCOMPARE(fixture.auth->logOutCalls, 1);
        // Three uploads in all: the sign-out sends no final upload after the third.
        QCOMPARE(fixture.dispatcher->count(Call::upload), std::size_t(3));
        QCOMPARE(fixture.stats().consecutiveFailureCount, 0);
        QVERIFY(fixture.stats().connectionStatus().isActive());
        // Sign-out resets the statistics to no failures, an active status and no last-updated
        // time, and stops tracking with its timer, batch and reporter.
        QVERIFY(!fixture.stats().lastUpdated());
        QCOMPARE(fixture.uploadTimers.validCount(), std::size_t(0));
        QVERIFY(fixture.batch().appSessions().empty());
        QVERIFY(!fixture.reporter->isRunning);
    }

    // Signed out by a summary refresh while no upload runs: the open sessions are ended and sent first.
    void signOutFromASummaryRefreshMakesTheFinalUpload() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.switchToNotes();
        QVERIFY(!fixture.stats().authFailureWindowExpired()); // opens the window
        fixture.harness.advance(int(ActivityStatsStore::authFailureLogoutTimeout));
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::failure(APIFailureReason::notAuthenticated));
        // Notes' open session, which the sign-out must end at the current time.
        const auto openSession = fixture.batch().appSessions().back();

        // The refresh is refused, signs out and answers false.
        QCOMPARE(QCoro::waitFor(fixture.controller->refreshActivitySummary()), false);

        QCOMPARE(fixture.auth->logOutCalls, 1);
        QCOMPARE(fixture.dispatcher->count(Call::upload), std::size_t(1));
        // The final upload carries both sessions: Mail's closed one and Notes', ended at sign-out.
        QCOMPARE(fixture.lastUploadBody().at("user_activities").size(), std::size_t(2));
        QCOMPARE(openSession->endTime(), std::optional(fixture.harness.clock.now()));
    }

    // Two sign-outs in a row, the second while the first one's final upload is awaited: the second sends nothing
    // and stops at once; the late reply is not applied.
    void secondFlushDuringAFlushSendsNothing() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.switchToNotes();
        fixture.dispatcher->holdsReplies = true;
        ApiActivityUploadResponseData reply = ScriptedAPIDispatcher::defaultReply();
        reply.totalTime = 1;
        // A total that would show in the store if the late reply were applied.
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::success(reply));

        int flushes = 0;
        // Counts each flush whose task finished.
        const auto flush = [](CoordinatorFixture& fixture, int& flushes) -> QCoro::Task<void> {
            auto flushing = fixture.controller->stopTrackingAndFlush();
            co_await std::move(flushing);
            ++flushes;
        };
        flush(fixture, flushes);
        // The second flush finds the first one's upload in flight, so it finishes at once without
        // sending.
        flush(fixture, flushes);
        runQueuedWork();
        QCOMPARE(flushes, 1);
        // The first flush's stop has already emptied the batch.
        QVERIFY(fixture.batch().appSessions().empty());

        fixture.dispatcher->completeNext();
        runQueuedWork();
        // The released reply lets the first flush finish.
        QCOMPARE(flushes, 2);
        QCOMPARE(fixture.dispatcher->count(Call::upload), std::size_t(1));
        // Tracking has stopped, so the late reply's total of 1 is not applied.
        QCOMPARE(fixture.stats().totalTimeSeconds(), std::optional<qint64>(3600));
    }

    // A flush answers what its upload did, for the line the quit prints; the sessions it could not send are dropped
    // when it stops tracking, and counted.
    void flushAnswersWhatTheFinalUploadDid_data() {
        QTest::addColumn<bool>("hasSessions");
        QTest::addColumn<APIUploadResult>("reply");
        QTest::addColumn<UploadOutcome>("expected");
        QTest::addColumn<int>("droppedAtStop");

        // Mail's closed session and Notes' open one make a count of 2 in each row with sessions.
        QTest::newRow("sent") << true << ScriptedAPIDispatcher::success()
                              << UploadOutcome{.kind = UploadOutcome::Kind::sent, .sessionCount = 2} << 0;
        // A failed final upload leaves both sessions, which the stop drops and counts.
        QTest::newRow("failed") << true << ScriptedAPIDispatcher::failure(APIFailureReason::serverError)
                                << UploadOutcome{.kind = UploadOutcome::Kind::failed,
                                                 .sessionCount = 2,
                                                 .reason = APIFailureReason{APIFailureReason::serverError}}
                                << 2;
        QTest::newRow("nothing to send") << false << ScriptedAPIDispatcher::success()
                                         << UploadOutcome{.kind = UploadOutcome::Kind::nothingToSend} << 0;
    }
    void flushAnswersWhatTheFinalUploadDid() {
        QFETCH(bool, hasSessions);
        QFETCH(APIUploadResult, reply);
        QFETCH(UploadOutcome, expected);
        QFETCH(int, droppedAtStop);

        CoordinatorFixture fixture;
        fixture.start();
        // Rows with sessions get Mail's closed one and Notes' open one; the other row gets an
        // empty batch with nothing to send.
        if (hasSessions)
            fixture.switchToNotes();
        else
            fixture.batch().appSessions().clear();
        fixture.dispatcher->enqueue(reply);
        // Blocks until the flush finishes and compares what it answers.
        QCOMPARE(QCoro::waitFor(fixture.controller->stopTrackingAndFlush()), expected);
        QCOMPARE(fixture.controller->sessionsDroppedAtStop(), droppedAtStop);
    }

    // The quit waits for the pending work: an upload in flight holds it until its reply. Once requests are cancelled
    // (the program is ending) the session's requests are cancelled, and no tick, summary or flush sends anything.
    void uploadInFlightIsPendingWorkAndCancellingSendsNothingMore() {
        CoordinatorFixture fixture;
        fixture.start();
        fixture.switchToNotes();
        fixture.dispatcher->holdsReplies = true;
        fixture.tick();
        QCOMPARE(fixture.dispatcher->waiting(), std::size_t(1));
        // The held upload keeps the pending work unsettled.
        QVERIFY(!fixture.controller->pendingWork().isSettled());

        fixture.controller->cancelRequests();
        // Cancelling asks the URL session to cancel its tasks, exactly once.
        QCOMPARE(fixture.session->cancelAllTasksCalls, 1);
        // As the cancelled request would end.
        fixture.dispatcher->enqueue(ScriptedAPIDispatcher::failure(APIFailureReason::networkUnavailable));
        fixture.dispatcher->completeNext();
        runQueuedWork();
        // Once the in-flight upload has ended, the pending work settles.
        QVERIFY(fixture.controller->pendingWork().isSettled());

        const std::size_t calls = fixture.dispatcher->calls.size();
        // After cancelling, the tick sends nothing, the summary refresh answers false, and the
        // flush answers cancelled with the two sessions it could not send, which are dropped at
        // the stop.
        fixture.tick();
        QVERIFY(!QCoro::waitFor(fixture.controller->refreshActivitySummary()));
        QCOMPARE(QCoro::waitFor(fixture.controller->stopTrackingAndFlush()),
                 (UploadOutcome{.kind = UploadOutcome::Kind::cancelled, .sessionCount = 2}));
        QCOMPARE(fixture.controller->sessionsDroppedAtStop(), 2);
        // No request of any kind was added after cancelling.
        QCOMPARE(fixture.dispatcher->calls.size(), calls);
    }

    void selectableSensitiveCategoriesLeaveOutHidden() {
        CoordinatorFixture fixture;
        // With no list there is nothing to select.
        QVERIFY(fixture.controller->selectableSensitiveCategories().isEmpty());
        ApprovedList list;
        list.sensitiveCategories = {{QStringLiteral("health"), QStringLiteral("Health")},
                                    {QStringLiteral("hidden"), QStringLiteral("Hidden")},
                                    {QStringLiteral("dating"), QStringLiteral("Dating")}};
        fixture.lists->list = list;
        // The entry keyed hidden is left out; the others keep their order.
        const QList<ApprovedList::SensitiveCategory> expected{list.sensitiveCategories[0], list.sensitiveCategories[2]};
        QCOMPARE(fixture.controller->selectableSensitiveCategories(), expected);
    }
};

// Unlike the filter test, this creates a QCoreApplication before the tests run.
QTEST_GUILESS_MAIN(UserActivityControllerTest)
#include "tst_useractivitycontroller.moc"
