/*
 * Drives UnlistedTimeReporter through a fixture that replaces its clock, timers, random draws,
 * HTTP session and approved list with test doubles, and keeps its state file and settings in a
 * temporary folder. Tests feed tracked time to record(), move the clock so that one-day periods
 * close into pending reports, and fire the send timer so that one report is posted and the
 * scripted reply is applied. After each step they compare the in-memory state with the file, count
 * the armed timers and inspect the bounds of every gap drawn. The share setting in UserDefaults is
 * read at start and watched afterwards.
 */
#include "sync/approvedlist/HashedName.h"
#include "sync/privacy/PrivacySettings.h"
#include "sync/unlisted/UnlistedTimeReporter.h"
#include "tests/support/FakeApprovedListStore.h"
#include "tests/support/FakeURLSession.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/QueuedWork.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/WebSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <nlohmann/json.hpp>

using namespace tarnwell;
using namespace tarnwell::testing;

using State = UnlistedTimeReporter::State;
using ClosedRange = UnlistedTimeReporter::ClosedRange;

// This declaration lets URLSessionResult be used as a data column for the outcomes rows.
Q_DECLARE_METATYPE(URLSessionResult)

namespace tarnwell {

// Found by QCOMPARE through argument-dependent lookup, so a failed comparison shows both states.
char* toString(const UnlistedTimeReporterState& state) {
    return QTest::toString(QString::fromUtf8(state.encode()));
}

// Prints a report as its compact JSON, so that failed comparisons of pending lists can be read.
char* toString(const UnlistedReport& report) {
    return QTest::toString(QString::fromUtf8(report.toJson().dump()));
}

} // namespace tarnwell

namespace {

// The settings key whose true value turns sharing on. The fixture sets it before building the
// reporter.
const QString shareKey = QLatin1String(privacyKeys::shareUnlistedTime);
// The period is one day in seconds. The reporter closes its tallies once this much time has passed
// since periodStart.
constexpr double period = 86400;

// A store with an empty list already loaded. This differs from a reset list, which
// periodWaitsForTheListAndFiltersWhatItLists uses to keep a period from closing.
std::shared_ptr<FakeApprovedListStore> heldEmptyList() {
    auto store = std::make_shared<FakeApprovedListStore>();
    store->list = ApprovedList{};
    return store;
}

// Entries are keyed by hashedName of each name with default values. A name found here counts as
// listed, and sites and apps are kept in separate sets.
ApprovedList listing(const QStringList& sites, const QStringList& apps = {}) {
    ApprovedList list;
    for (const QString& site : sites)
        list.sites.insert(hashedName(site), {});
    for (const QString& app : apps)
        list.apps.insert(hashedName(app), {});
    return list;
}

// The WebSession argument only satisfies the constructor, because every field that the reporter
// reads is overwritten next.
TrackedTime tracked(AppOrDomain appOrDomain, const QString& name, double seconds, const QDateTime& endTime) {
    TrackedTime value(WebSession(QStringLiteral("placeholder.org"), endTime));
    value.appOrDomain = appOrDomain;
    value.name = name;
    value.seconds = seconds;
    value.endTime = endTime;
    return value;
}

UnlistedReport domainReport(const QString& name, double seconds, int failures = 0) {
    return {.appOrDomain = AppOrDomain::domain, .name = name, .seconds = seconds, .failures = failures};
}

QStringList names(const std::vector<UnlistedReport>& reports) {
    QStringList list;
    for (const UnlistedReport& report : reports)
        list.append(report.name);
    return list;
}

} // namespace

// A reporter over a hand-moved clock and timers, scripted replies, fixed random draws and a state file in a
// temporary folder, with sharing on.
class ReporterFixture {
public:
    // dir must be declared first: defaults and filePath are built from it, and members are
    // initialized in declaration order.
    QTemporaryDir dir;
    ManualClock clock;
    ManualTimerProvider timers;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.ini"))};
    // An empty category list is held unless a test says otherwise.
    std::shared_ptr<FakeApprovedListStore> listStore = heldEmptyList();
    std::shared_ptr<FakeURLSession> session = std::make_shared<FakeURLSession>();
    // The data subfolder does not exist at first; writeFile creates it before writing.
    QString filePath = dir.filePath(QStringLiteral("data/unlisted-time.json"));
    // Every range a gap was drawn from; the draw is its lower bound.
    std::vector<std::pair<double, double>> drawnRanges;
    // This value is returned whatever the count, so it picks which pending report a tick sends: 0
    // for the first and 1 for the second.
    int pickedIndex = 0;
    ClosedRange sendGap;
    std::shared_ptr<UnlistedTimeReporter> reporter;

    // The default gap is 600 to 3600 seconds, and because every draw returns the lower bound, each
    // newly scheduled send is exactly 600 seconds ahead.
    explicit ReporterFixture(ClosedRange gap = {600, 3600}) : sendGap(gap) {
        defaults.setBool(shareKey, true);
        reporter = makeReporter();
    }

    // Each call builds a fresh reporter over the same file, settings, store and session, which is
    // how stateSurvivesARestart simulates a relaunch. The lambdas capture this, so the fixture
    // must outlive every reporter it makes.
    std::shared_ptr<UnlistedTimeReporter> makeReporter() {
        return std::make_shared<UnlistedTimeReporter>(UnlistedTimeReporter::Dependencies{
            .approvedListStore = listStore,
            .filePath = filePath,
            .defaults = defaults,
            .timerProvider = timers,
            .now = clock.clock(),
            .randomInterval =
                [this](double lowerBound, double upperBound) {
                    drawnRanges.emplace_back(lowerBound, upperBound);
                    return lowerBound;
                },
            .randomIndex = [this](int) { return pickedIndex; },
            .period = period,
            .sendGap = sendGap,
            .unlistedTotalsURL = QUrl(QStringLiteral("https://tarnwell.test/api/v1/unlisted_totals")),
            .makeURLSession = [this] { return session; }});
    }

    const State& state() const { return reporter->state(); }

    // Returns empty when there is no file. A malformed file makes State::decode throw, which fails
    // the calling test.
    std::optional<State> fileState() const {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return State::decode(file.readAll());
    }

    // On a failed open, QVERIFY only returns from this helper, but the test still records the
    // failure.
    void writeFile(const QByteArray& content) {
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        QFile file(filePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Sharing since long ago, the reports queued and the next send due in 600 seconds; then started.
    void startWithPending(std::vector<UnlistedReport> pending, State base = {}) {
        base.pending = std::move(pending);
        // A stored due time 600 seconds ahead is kept by start (see startSchedules), so
        // tickWhenDue later lands on exactly this time.
        base.nextSendAt = clock.now().addSecs(600);
        if (!base.sharingSince)
            base.sharingSince = clock.now().addDays(-30);
        writeFile(base.encode());
        reporter->start();
    }

    TrackedTime site(const QString& name, double seconds) const {
        return tracked(AppOrDomain::domain, name, seconds, clock.now());
    }
    TrackedTime app(const QString& name, double seconds) const {
        return tracked(AppOrDomain::app, name, seconds, clock.now());
    }

    // Tallies values ending now in full: sharing began long before them.
    void tally(const std::vector<TrackedTime>& values) {
        const QDateTime now = clock.now();
        // The first record sets sharingSince, here 300000 seconds back. That is more than the
        // largest value any test tallies (200000 seconds), so every value ending now falls wholly
        // after sharing began.
        clock.set(now.addSecs(-300000));
        reporter->record({});
        clock.set(now);
        reporter->record(values);
    }

    // The delay of the one armed send timer, or none.
    std::optional<double> armedDelay() const {
        std::optional<double> delay;
        // Only valid timers count, because a cancelled timer stays in the provider's list. Two
        // armed timers abort the whole run, since the reporter should keep at most one.
        for (const auto& timer : timers.timers())
            if (timer->valid) {
                if (delay)
                    qFatal("more than one send timer armed");
                delay = timer->intervalSeconds;
            }
        return delay;
    }

    // Moves the clock to the due time and lets the send timer fire.
    void tickWhenDue(double secondsLate = 0) {
        // This needs a scheduled send, because nextSendAt is dereferenced. Fractional seconds are
        // turned into milliseconds, and runQueuedWork lets the reply handlers that the fired timer
        // queued run to completion.
        clock.set(state().nextSendAt->addMSecs(qint64(secondsLate * 1000)));
        timers.fireAll();
        runQueuedWork();
    }
};

class UnlistedTimeReporterTest : public QObject {
    Q_OBJECT

private slots:
    // With sharing off, start deletes a leftover file, leaves nothing scheduled and still counts
    // as running, and later records neither tally nor write.
    void sharingOffAtStartDeletesTheFileAndTalliesNothing() {
        ReporterFixture fixture;
        fixture.writeFile(State{.pending = {domainReport("alpha.org", 900)}}.encode());
        fixture.defaults.remove(shareKey);

        fixture.reporter->start();
        QVERIFY(fixture.reporter->isRunning());
        QVERIFY(!QFile::exists(fixture.filePath));
        QCOMPARE(fixture.state(), State{});
        QCOMPARE(fixture.armedDelay(), std::nullopt);

        fixture.reporter->record({fixture.site("alpha.org", 600)});
        QCOMPARE(fixture.state(), State{});
        QVERIFY(!QFile::exists(fixture.filePath));
    }

    void turningSharingOffEmptiesTheStateAndDeletesTheFile() {
        ReporterFixture fixture;
        fixture.startWithPending({domainReport("alpha.org", 900)});
        QVERIFY(fixture.armedDelay());

        // Changing an unrelated key triggers a settings check, but the pending report survives it.
        fixture.defaults.setString(QStringLiteral("UserName"), QStringLiteral("someone"));
        runQueuedWork();
        QCOMPARE(fixture.state().pending.size(), std::size_t(1)); // any change is looked at; only "off" resets

        fixture.defaults.setBool(shareKey, false);
        runQueuedWork();
        QCOMPARE(fixture.state(), State{});
        QVERIFY(!QFile::exists(fixture.filePath));
        QCOMPARE(fixture.armedDelay(), std::nullopt);
        QVERIFY(fixture.reporter->isRunning());

        // Released with a check still queued, the reporter is neither observed nor reached again.
        fixture.defaults.setBool(shareKey, true);
        // This drops the only reference while a check is still queued; the part passes if the
        // queued work runs without reaching the freed reporter.
        fixture.reporter.reset();
        fixture.defaults.setBool(shareKey, false);
        runQueuedWork();
    }

    // The first record only sets sharingSince to now. A value of 1000 seconds ending at that
    // moment began before sharing, so nothing of it counts.
    void onlyTimeAfterSharingBeganCounts() {
        ReporterFixture fixture;
        const QDateTime began = fixture.clock.now();
        fixture.reporter->record({fixture.site("alpha.org", 1000)});
        QCOMPARE(fixture.state().sharingSince, began);
        QVERIFY(fixture.state().sites.empty());
        QCOMPARE(fixture.state().periodStart, std::nullopt);
        QCOMPARE(fixture.fileState(), fixture.state());

        // After 600 seconds the same 1000-second site counts only its last 600, the 250-second app
        // counts in full, and beta.org, which ended one second before sharing began, adds nothing.
        // The first counted value opens the period now.
        fixture.clock.advance(600);
        fixture.reporter->record({fixture.site("alpha.org", 1000), fixture.app("com.example.Editor", 250),
                                  tracked(AppOrDomain::domain, "beta.org", 100, began.addSecs(-1))});
        QCOMPARE(fixture.state().sites, (std::map<QString, double>{{"alpha.org", 600}}));
        QCOMPARE(fixture.state().apps, (std::map<QString, double>{{"com.example.Editor", 250}}));
        QCOMPARE(fixture.state().periodStart, fixture.clock.now());
        QCOMPARE(fixture.fileState(), fixture.state());

        // A clock set back moves both dates to the new present.
        fixture.clock.set(began.addSecs(-3600));
        fixture.reporter->record({});
        QCOMPARE(fixture.state().sharingSince, fixture.clock.now());
        QCOMPARE(fixture.state().periodStart, fixture.clock.now());
    }

    // 251 letters plus ".org" makes 255 characters, which is allowed, while 256 is rejected. A
    // name listed only as an app is still counted when it is tracked as a domain. Zero or negative
    // time is never counted, and periodStart opens only when something is counted.
    void countsOnlyReportableUnlistedNames_data() {
        QTest::addColumn<bool>("isApp");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("counted");

        QTest::newRow("unlisted domain") << false << "alpha.org" << 600.0 << true;
        QTest::newRow("unlisted app") << true << "com.example.Editor" << 600.0 << true;
        QTest::newRow("255 characters") << false << QString(251, u'a') + ".org" << 600.0 << true;
        QTest::newRow("256 characters") << false << QString(252, u'a') + ".org" << 600.0 << false;
        QTest::newRow("not a public domain") << false << "printer.local" << 600.0 << false;
        QTest::newRow("placeholder app") << true << "unlisted.app" << 600.0 << false;
        QTest::newRow("listed domain") << false << "listed.org" << 600.0 << false;
        QTest::newRow("listed app") << true << "com.listed.player" << 600.0 << false;
        QTest::newRow("listed only as an app") << false << "com.listed.player" << 600.0 << true;
        QTest::newRow("no time") << false << "alpha.org" << 0.0 << false;
        QTest::newRow("negative time") << false << "alpha.org" << -5.0 << false;
    }
    void countsOnlyReportableUnlistedNames() {
        QFETCH(bool, isApp);
        QFETCH(QString, name);
        QFETCH(double, seconds);
        QFETCH(bool, counted);

        ReporterFixture fixture;
        fixture.listStore->list = listing({"listed.org"}, {"com.listed.player"});
        fixture.tally({isApp ? fixture.app(name, seconds) : fixture.site(name, seconds)});
        const auto& tally = isApp ? fixture.state().apps : fixture.state().sites;
        QCOMPARE(tally.contains(name), counted);
        QCOMPARE(fixture.state().periodStart.has_value(), counted);
    }

    // The first record saves because it sets sharingSince. After the file is removed, a record
    // that counts nothing (a local name and zero seconds) does not write again, while one that
    // counts does.
    void recordThatChangesNothingDoesNotWrite() {
        ReporterFixture fixture;
        fixture.reporter->record({});
        QVERIFY(QFile::remove(fixture.filePath));

        fixture.reporter->record({fixture.site("printer.local", 600), fixture.site("alpha.org", 0)});
        QVERIFY(!QFile::exists(fixture.filePath));

        fixture.clock.advance(60);
        fixture.reporter->record({fixture.site("alpha.org", 30)});
        QCOMPARE(fixture.fileState(), fixture.state());
    }

    // One second before the period ends it stays open. At exactly one period, the tallies move to
    // pending in descending order, the closing call's own values open the next period, and a
    // single gap is drawn from 600 to 3600, so the next send is 600 seconds ahead.
    void periodClosesAtItsEnd() {
        ReporterFixture fixture;
        fixture.tally({fixture.site("alpha.org", 600)});
        const QDateTime opened = fixture.clock.now();

        fixture.clock.advance(period - 1);
        fixture.reporter->record({fixture.site("beta.org", 600)});
        QCOMPARE(fixture.state().periodStart, opened);
        QVERIFY(fixture.state().pending.empty());

        fixture.clock.advance(1);
        fixture.reporter->record({fixture.site("gamma.org", 400)});
        QCOMPARE(fixture.state().pending, (std::vector{domainReport("alpha.org", 600), domainReport("beta.org", 600)}));
        // The values of the closing call open the next period.
        QCOMPARE(fixture.state().periodStart, fixture.clock.now());
        QCOMPARE(fixture.state().sites, (std::map<QString, double>{{"gamma.org", 400}}));
        QCOMPARE(fixture.state().nextSendAt, fixture.clock.now().addSecs(600));
        QCOMPARE(fixture.drawnRanges, (std::vector<std::pair<double, double>>{{600, 3600}}));
        QCOMPARE(fixture.fileState(), fixture.state());
    }

    // The nineteen sites from 5000 down to 4982 come first, then tie-a.org at 4000, which makes
    // twenty sites; the four 3000-second sites fall off. The apps follow at indexes 20 to 29, with
    // the top ten of twelve kept. The closing call tallies nothing, so no new period opens.
    void periodCloseReportsTheLargestTalliesOfEachKind() {
        ReporterFixture fixture;
        std::vector<TrackedTime> values;
        QStringList expected;
        for (int i = 0; i < 19; ++i) {
            const QString name = QStringLiteral("site%1.org").arg(i, 2, 10, QLatin1Char('0'));
            values.push_back(fixture.site(name, 5000 - i));
            expected.append(name);
        }
        // Tied at the twentieth place: the smaller name wins.
        values.push_back(fixture.site("tie-b.org", 4000));
        values.push_back(fixture.site("tie-a.org", 4000));
        expected.append("tie-a.org");
        for (int i = 0; i < 4; ++i)
            values.push_back(fixture.site(QStringLiteral("small%1.org").arg(i), 3000));
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("com.example.App%1").arg(i, 2, 10, QLatin1Char('0'));
            values.push_back(fixture.app(name, 2000 - i));
            if (i < 10)
                expected.append(name);
        }
        fixture.tally(values);
        fixture.clock.advance(period);
        fixture.reporter->record({});

        QCOMPARE(names(fixture.state().pending), expected);
        QCOMPARE(fixture.state().pending[19].seconds, 4000.0);
        QCOMPARE(fixture.state().pending[20].appOrDomain, AppOrDomain::app);
        QVERIFY(fixture.state().sites.empty());
        QVERIFY(fixture.state().apps.empty());
        QCOMPARE(fixture.state().periodStart, std::nullopt);
    }

    // A tally of exactly 300 seconds is reported and 299.5 is not, and both tallies are cleared at
    // the close.
    void periodCloseLeavesOutShortTallies() {
        ReporterFixture fixture;
        fixture.tally({fixture.site("exact.org", 300), fixture.site("short.org", 299.5)});
        fixture.clock.advance(period);
        fixture.reporter->record({});
        QCOMPARE(names(fixture.state().pending), QStringList{"exact.org"});
        QVERIFY(fixture.state().sites.empty());
    }

    void periodWaitsForTheListAndFiltersWhatItLists() {
        ReporterFixture fixture;
        // With no list loaded, the period cannot close even after ten periods, and the state stays
        // unchanged.
        fixture.listStore->list.reset();
        fixture.tally({fixture.site("listed.org", 600), fixture.site("alpha.org", 600)});
        const State open = fixture.state();

        fixture.clock.advance(10 * period);
        fixture.reporter->record({});
        QCOMPARE(fixture.state(), open);

        // Once a list arrives, the next record closes the period and drops listed.org. No timer is
        // armed because start was never called.
        fixture.listStore->list = listing({"listed.org"});
        fixture.reporter->record({});
        QCOMPARE(fixture.state().pending, std::vector{domainReport("alpha.org", 600)});
        QCOMPARE(fixture.armedDelay(), std::nullopt); // not started: nothing is sent
    }

    // The file written after construction is still picked up by record. big.org's queued 100000
    // seconds plus the new 100000 are capped at 144000, and its failure count of 3 is kept;
    // huge.org's 200000 seconds are also capped.
    void reportsAreCappedAndMergeKeepingTheirFailures() {
        ReporterFixture fixture;
        fixture.writeFile(State{.pending = {domainReport("big.org", 100000, 3)},
                                .nextSendAt = fixture.clock.now().addDays(1),
                                .sharingSince = fixture.clock.now().addDays(-30)}
                              .encode());
        fixture.reporter->record({fixture.site("big.org", 100000), fixture.site("huge.org", 200000)});
        fixture.clock.advance(period);
        fixture.reporter->record({});
        QCOMPARE(fixture.state().pending,
                 (std::vector{domainReport("big.org", 144000, 3), domainReport("huge.org", 144000)}));
    }

    // A tally keeps 500 entries of a kind, dropping the smallest (999 seconds) even though its
    // name sorts first.
    void tallyKeepsTheLargestEntries() {
        ReporterFixture fixture;
        std::vector<TrackedTime> values{fixture.site("a-smallest.org", 999)};
        for (int i = 0; i < 500; ++i)
            values.push_back(fixture.site(QStringLiteral("d%1.org").arg(i), 1000 + i));
        fixture.tally(values);
        QCOMPARE(fixture.state().sites.size(), std::size_t(500));
        QVERIFY(!fixture.state().sites.contains("a-smallest.org"));
    }

    // The queue starts with 100 reports. The thirty new 2000-second reports tie with the last ten
    // queued, and earlier queued reports win ties, so the queue comes out exactly as it was
    // written.
    void pendingKeepsTheLargestReportsInStableOrder() {
        ReporterFixture fixture;
        std::vector<UnlistedReport> queued;
        for (int i = 0; i < 90; ++i)
            queued.push_back(domainReport(QStringLiteral("high%1.org").arg(i), 10000 - i));
        for (int i = 0; i < 10; ++i)
            queued.push_back(domainReport(QStringLiteral("tied%1.org").arg(i), 2000));
        fixture.writeFile(State{.pending = queued,
                                .nextSendAt = fixture.clock.now().addDays(1),
                                .sharingSince = fixture.clock.now().addDays(-30)}
                              .encode());
        // Thirty more reports of the same time join the queue behind the ten already tied.
        std::vector<TrackedTime> values;
        for (int i = 0; i < 20; ++i)
            values.push_back(fixture.site(QStringLiteral("new%1.org").arg(i), 2000));
        for (int i = 0; i < 10; ++i)
            values.push_back(fixture.app(QStringLiteral("com.example.New%1").arg(i), 2000));
        fixture.reporter->record(values);
        fixture.clock.advance(period);
        fixture.reporter->record({});

        QCOMPARE(fixture.state().pending, queued);
    }

    // Rows: a stored time in the future is kept if it is no more than twice the gap's upper bound
    // ahead; 7200 is kept and 10800 is redrawn with gaps up to 3600, and 72000 is kept with gaps
    // up to 86400. A time that is due now or has passed, or no stored time at all, is redrawn to
    // 600 seconds ahead.
    void startSchedules_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<double>("aheadSeconds");
        QTest::addColumn<double>("gapUpperBound");
        QTest::addColumn<bool>("redrawn");

        QTest::newRow("10 s ahead") << true << 10.0 << 3600.0 << false;
        QTest::newRow("none stored") << false << 0.0 << 3600.0 << true;
        QTest::newRow("due now") << true << 0.0 << 3600.0 << true;
        QTest::newRow("an hour past") << true << -3600.0 << 3600.0 << true;
        QTest::newRow("at the redraw limit") << true << 7200.0 << 3600.0 << false;
        QTest::newRow("3 h ahead, gaps up to an hour") << true << 10800.0 << 3600.0 << true;
        QTest::newRow("20 h ahead, gaps up to a day") << true << 72000.0 << 86400.0 << false;
    }
    void startSchedules() {
        QFETCH(bool, stored);
        QFETCH(double, aheadSeconds);
        QFETCH(double, gapUpperBound);
        QFETCH(bool, redrawn);

        ReporterFixture fixture({600, gapUpperBound});
        const State saved{.pending = {domainReport("alpha.org", 900)},
                          .nextSendAt =
                              stored ? std::optional(fixture.clock.now().addSecs(qint64(aheadSeconds))) : std::nullopt,
                          .sharingSince = fixture.clock.now().addDays(-1)};
        // A key of no meaning: any save drops it.
        QByteArray content = saved.encode();
        // Puts the extra key right after the opening brace. Unchanged file bytes therefore prove
        // that start did not save when it kept the stored time.
        content.replace(0, 1, "{\"untouched\":true,");
        fixture.writeFile(content);

        fixture.reporter->start();
        runQueuedWork();
        // Start never sends at once, even when the stored time is overdue; it only arms the timer.
        QVERIFY(fixture.session->sent.empty());
        if (redrawn) {
            QCOMPARE(fixture.state().nextSendAt, fixture.clock.now().addSecs(600));
            QCOMPARE(fixture.armedDelay(), 600.0);
            QCOMPARE(fixture.fileState(), fixture.state());
        } else {
            QCOMPARE(fixture.state(), saved);
            QCOMPARE(fixture.armedDelay(), aheadSeconds);
            QFile file(fixture.filePath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }

    // With nothing pending, start arms no timer and draws no gap.
    void startWithNothingPendingArmsNothing() {
        ReporterFixture fixture;
        fixture.startWithPending({});
        QCOMPARE(fixture.armedDelay(), std::nullopt);
        QVERIFY(fixture.drawnRanges.empty());
    }

    // A tick sends when it is at most 60 seconds late or 1 second early. At 61 seconds late it
    // draws a new time without sending. At 1.5 seconds early it re-arms for the rest of the wait.
    // At 7201 seconds early the due time is more than twice the gap's upper bound (7200) ahead, so
    // it is redrawn. Sends here get a 503 reply, so the next send is again 600 seconds ahead.
    void tickTiming_data() {
        QTest::addColumn<double>("secondsLate");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<bool>("redraws");

        QTest::newRow("on time") << 0.0 << true << false;
        QTest::newRow("60 s late") << 60.0 << true << false;
        QTest::newRow("61 s late") << 61.0 << false << true;
        QTest::newRow("1 s early") << -1.0 << true << false;
        QTest::newRow("1.5 s early") << -1.5 << false << false;
        QTest::newRow("beyond the redraw limit early") << -7201.0 << false << true;
    }
    void tickTiming() {
        QFETCH(double, secondsLate);
        QFETCH(bool, sends);
        QFETCH(bool, redraws);

        ReporterFixture fixture;
        fixture.startWithPending({domainReport("alpha.org", 900), domainReport("beta.org", 900)});
        const QDateTime due = *fixture.state().nextSendAt;
        fixture.session->enqueue(FakeURLSession::http(503));
        fixture.tickWhenDue(secondsLate);

        QCOMPARE(fixture.session->sent.size(), std::size_t(sends ? 1 : 0));
        if (sends || redraws) {
            QCOMPARE(fixture.state().nextSendAt, fixture.clock.now().addSecs(600));
            QCOMPARE(fixture.armedDelay(), 600.0);
            QCOMPARE(fixture.fileState(), fixture.state());
        } else {
            QCOMPARE(fixture.state().nextSendAt, due);
            QCOMPARE(fixture.armedDelay(), -secondsLate); // the rest of the wait
        }
    }

    // With pickedIndex 1 the app report is sent. Its 2000 seconds are bucketed to 1800, and the
    // body holds only kind, name and bucketed seconds.
    void requestIsAnonymousWithBucketedTime() {
        ReporterFixture fixture;
        fixture.startWithPending({domainReport("alpha.org", 900),
                                  {.appOrDomain = AppOrDomain::app, .name = "com.example.Editor", .seconds = 2000}});
        fixture.pickedIndex = 1;
        fixture.tickWhenDue();

        QCOMPARE(fixture.session->sent.size(), std::size_t(1));
        const auto& sent = fixture.session->sent.front();
        QCOMPARE(sent.call, "upload");
        QCOMPARE(sent.request.url, QUrl("https://tarnwell.test/api/v1/unlisted_totals"));
        QCOMPARE(sent.request.httpMethod, QStringLiteral("POST"));
        QCOMPARE(sent.request.timeoutSeconds, 30);
        QCOMPARE(sent.request.headers,
                 (QList<std::pair<QByteArray, QByteArray>>{{"Content-Type", "application/json"}}));
        QCOMPARE(QByteArray::fromStdString(nlohmann::json::parse(sent.body->toStdString()).dump()),
                 QByteArray(R"({"app_or_domain":"app","name":"com.example.Editor","seconds":1800})"));
        QVERIFY(sent.delegate);
    }

    // Each report starts with 2 failures. Replies of 201, 400 and 422 remove it. 429 and 503 keep
    // it without counting a failure, and 404 or a redirect keeps it and adds one. After 429 the
    // next gap is drawn from 3600 to 7200 instead of the usual 600 to 3600.
    void outcomes_data() {
        QTest::addColumn<URLSessionResult>("reply");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("failures");
        QTest::addColumn<double>("gapLowerBound");

        QTest::newRow("201") << FakeURLSession::http(201) << false << 0 << 600.0;
        QTest::newRow("400") << FakeURLSession::http(400) << false << 0 << 600.0;
        QTest::newRow("422") << FakeURLSession::http(422) << false << 0 << 600.0;
        QTest::newRow("429") << FakeURLSession::http(429) << true << 2 << 3600.0;
        QTest::newRow("503") << FakeURLSession::http(503) << true << 2 << 600.0;
        QTest::newRow("no network") << FakeURLSession::transportFailure() << true << 2 << 600.0;
        QTest::newRow("404") << FakeURLSession::http(404) << true << 3 << 600.0;
        QTest::newRow("refused redirect") << FakeURLSession::http(307) << true << 3 << 600.0;
    }
    void outcomes() {
        QFETCH(URLSessionResult, reply);
        QFETCH(bool, kept);
        QFETCH(int, failures);
        QFETCH(double, gapLowerBound);

        ReporterFixture fixture;
        const UnlistedReport other{.appOrDomain = AppOrDomain::app, .name = "com.example.Editor", .seconds = 900};
        fixture.startWithPending({domainReport("alpha.org", 2000, 2), other});
        fixture.session->enqueue(reply);
        fixture.tickWhenDue();

        const auto expected = kept ? std::vector{domainReport("alpha.org", 2000, failures), other} : std::vector{other};
        QCOMPARE(fixture.state().pending, expected);
        QCOMPARE(fixture.drawnRanges.back(), (std::pair(gapLowerBound, gapLowerBound == 600 ? 3600.0 : 7200.0)));
        QCOMPARE(fixture.state().nextSendAt, fixture.clock.now().addSecs(qint64(gapLowerBound)));
        QCOMPARE(fixture.armedDelay(), gapLowerBound);
        QCOMPARE(fixture.fileState(), fixture.state());
        QVERIFY(!fixture.reporter->isSending());
    }

    // Once the last report is gone, nextSendAt is cleared and no timer stays armed.
    void lastReportSentClearsTheSchedule() {
        ReporterFixture fixture;
        fixture.startWithPending({domainReport("alpha.org", 2000)});
        fixture.session->enqueue(FakeURLSession::http(201));
        fixture.tickWhenDue();

        QVERIFY(fixture.state().pending.empty());
        QCOMPARE(fixture.state().nextSendAt, std::nullopt);
        QCOMPARE(fixture.armedDelay(), std::nullopt);
        QCOMPARE(fixture.fileState(), fixture.state());
    }

    // holdsReplies keeps the request open. periodStart is set so that the period closes ten
    // seconds after the send begins, while alpha.org is still being sent with 9 failures.
    void sentTakesOffOnlyWhatWasQueuedWhenTheRequestBegan() {
        ReporterFixture fixture;
        fixture.session->holdsReplies = true;
        // A period that closes ten seconds after the send starts, with more time for the report being sent.
        const QDateTime due = fixture.clock.now().addSecs(600);
        fixture.startWithPending({domainReport("alpha.org", 2000, 9)},
                                 {.periodStart = due.addSecs(qint64(10 - period)), .sites = {{"alpha.org", 500}}});
        fixture.tickWhenDue();
        QVERIFY(fixture.reporter->isSending());

        fixture.clock.advance(10);
        fixture.reporter->record({});
        // The closing period merges its 500 seconds into the queued report while the request is
        // still open, and the report keeps its 9 failures.
        QCOMPARE(fixture.state().pending, std::vector{domainReport("alpha.org", 2500, 9)});
        // A start draws a new time for the due time that passed; its tick finds the request still in flight.
        fixture.reporter->start();
        // The tick finds a request still in flight and sends nothing new.
        fixture.tickWhenDue();
        QCOMPARE(fixture.session->sent.size(), std::size_t(1));

        fixture.session->enqueue(FakeURLSession::http(201));
        fixture.session->completeNext();
        runQueuedWork();
        // Success removes only the 2000 seconds that were in flight, leaving the 500 merged later,
        // with the failure count reset to 0.
        QCOMPARE(fixture.state().pending, std::vector{domainReport("alpha.org", 500, 0)});

        // The success reset the count: one more failure does not reach the limit.
        fixture.session->holdsReplies = false;
        fixture.session->enqueue(FakeURLSession::http(404));
        fixture.tickWhenDue();
        QCOMPARE(fixture.state().pending, std::vector{domainReport("alpha.org", 500, 1)});
    }

    // pickedIndex stays 0, so every tick sends alpha.org. Each 404 adds a failure, and the tenth
    // removes the report while beta.org stays.
    void tenthFailureRemovesTheReport() {
        ReporterFixture fixture;
        fixture.startWithPending({domainReport("alpha.org", 2000), domainReport("beta.org", 900)});
        for (int failure = 1; failure <= 10; ++failure) {
            fixture.session->enqueue(FakeURLSession::http(404));
            fixture.tickWhenDue();
            if (failure < 10)
                QCOMPARE(fixture.state().pending.front(), domainReport("alpha.org", 2000, failure));
        }
        QCOMPARE(fixture.state().pending, std::vector{domainReport("beta.org", 900)});
    }

    // A state file may carry any count of failures: one more removes a report at or past the limit, and the count
    // never overflows.
    void failureAtOrPastTheLimitRemovesTheReport_data() {
        QTest::addColumn<int>("failures");
        QTest::newRow("one short of the limit") << 9;
        QTest::newRow("at the limit") << 10;
        QTest::newRow("largest count") << std::numeric_limits<int>::max();
    }

    // At the largest int a further failure cannot be added without overflow; the report is
    // expected to be removed instead.
    void failureAtOrPastTheLimitRemovesTheReport() {
        QFETCH(int, failures);
        ReporterFixture fixture;
        fixture.startWithPending({domainReport("alpha.org", 2000, failures), domainReport("beta.org", 900)});
        fixture.session->enqueue(FakeURLSession::http(404));
        fixture.tickWhenDue();
        QCOMPARE(fixture.state().pending, std::vector{domainReport("beta.org", 900)});
    }

    // After stop, the reply is still applied and saved with a new due time, but no timer is armed
    // until start is called again, which arms it for the 600 seconds left.
    void stopDuringARequestStillAppliesItsOutcome() {
        ReporterFixture fixture;
        fixture.session->holdsReplies = true;
        fixture.startWithPending({domainReport("alpha.org", 2000), domainReport("beta.org", 900)});
        fixture.tickWhenDue();
        fixture.reporter->stop();

        fixture.session->enqueue(FakeURLSession::http(201));
        fixture.session->completeNext();
        runQueuedWork();
        QCOMPARE(fixture.state().pending, std::vector{domainReport("beta.org", 900)});
        QCOMPARE(fixture.state().nextSendAt, fixture.clock.now().addSecs(600));
        QCOMPARE(fixture.fileState(), fixture.state());
        QCOMPARE(fixture.armedDelay(), std::nullopt);

        fixture.reporter->start();
        QCOMPARE(fixture.armedDelay(), 600.0);
    }

    // When sharing is turned off mid-request, the reply is ignored and the state and file are
    // wiped.
    void sharingTurnedOffDuringARequestDropsItsOutcome() {
        ReporterFixture fixture;
        fixture.session->holdsReplies = true;
        fixture.startWithPending({domainReport("alpha.org", 2000), domainReport("beta.org", 900)});
        fixture.tickWhenDue();

        fixture.defaults.setBool(shareKey, false);
        fixture.session->enqueue(FakeURLSession::http(201));
        fixture.session->completeNext();
        runQueuedWork();
        QCOMPARE(fixture.state(), State{});
        QVERIFY(!QFile::exists(fixture.filePath));
        QCOMPARE(fixture.armedDelay(), std::nullopt);
    }

    void releasedDuringARequestFinishesIt() {
        ReporterFixture fixture;
        fixture.session->holdsReplies = true;
        fixture.startWithPending({domainReport("alpha.org", 2000), domainReport("beta.org", 900)});
        fixture.tickWhenDue();
        // The in-flight request keeps the reporter alive after the fixture drops it. The reporter
        // is freed only after the reply is handled and saved.
        const std::weak_ptr<UnlistedTimeReporter> released = fixture.reporter;
        fixture.reporter.reset();
        QVERIFY(!released.expired());

        fixture.session->enqueue(FakeURLSession::http(201));
        fixture.session->completeNext();
        runQueuedWork();
        QVERIFY(released.expired());
        QCOMPARE(fixture.fileState()->pending, std::vector{domainReport("beta.org", 900)});
    }

    // The second period is open with beta.org when the new reporter loads the file, so the
    // restored state holds both the open tally and the two pending reports.
    void stateSurvivesARestart() {
        ReporterFixture fixture;
        fixture.tally({fixture.site("alpha.org", 600), fixture.app("com.example.Editor", 700)});
        fixture.clock.advance(period);
        fixture.reporter->record({fixture.site("beta.org", 50)});

        const auto restarted = fixture.makeReporter();
        restarted->start();
        QCOMPARE(restarted->state(), fixture.state());
        QCOMPARE(restarted->state().pending.size(), std::size_t(2));
    }

    // Needs a small mounted file system that can be filled, and skips without root. After a save
    // fails on the full disk, the file on disk must still decode to the last saved state while
    // memory moves ahead.
    void aFullDiskKeepsTheSavedState() {
        FullDisk disk;
        if (!disk.isMounted())
            QSKIP("mounting a small file system needs root");
        ReporterFixture fixture;
        fixture.filePath = disk.filePath(QStringLiteral("data/unlisted-time.json"));
        fixture.reporter = fixture.makeReporter();
        fixture.tally({fixture.site("alpha.org", 600)});
        fixture.clock.advance(period);
        fixture.reporter->record({fixture.site("beta.org", 50)});
        const std::optional<State> saved = fixture.fileState();
        QVERIFY(saved && saved->pending.size() == 1); // a report waits to be sent

        QVERIFY(disk.fill());
        fixture.reporter->record({fixture.site("gamma.org", 50)});
        QVERIFY(fixture.state() != *saved);
        QFile file(fixture.filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(State::decode(file.readAll()), *saved);
    }

    // Equal bounds must give exactly that value. Over 1000 draws, gaps stay within the closed
    // range and indexes within zero up to but not including the count.
    void defaultRandomSourcesStayInTheirRanges() {
        QCOMPARE(UnlistedTimeReporter::defaultRandomInterval(600, 600), 600.0);
        for (int draw = 0; draw < 1000; ++draw) {
            const double gap = UnlistedTimeReporter::defaultRandomInterval(600, 3600);
            QVERIFY(gap >= 600 && gap <= 3600);
            const int index = UnlistedTimeReporter::defaultRandomIndex(3);
            QVERIFY(index >= 0 && index < 3);
        }
        QCOMPARE(UnlistedTimeReporter::defaultRandomIndex(1), 0);
    }

    // Each row makes the whole file rejected, including a number too large for a double in a key
    // that decoding otherwise ignores.
    void corruptFileGivesTheEmptyState_data() {
        QTest::addColumn<QByteArray>("content");

        QTest::newRow("report without its kind") << QByteArray(R"({"sites":{},"apps":{},"pending":[{"name":"a.org"}]})");
        QTest::newRow("not JSON") << QByteArray(R"({"sites":{},"apps":{},"pending":[)");
        QTest::newRow("date beyond a double") << QByteArray(R"({"periodStart":1e400,"sites":{},"apps":{},"pending":[]})");
        QTest::newRow("tally beyond a double")
            << QByteArray(R"({"sites":{"alpha.org":-1e400},"apps":{},"pending":[]})");
        QTest::newRow("ignored key beyond a double")
            << QByteArray(R"({"sites":{},"apps":{},"pending":[],"version":1e400})");
    }
    void corruptFileGivesTheEmptyState() {
        QFETCH(QByteArray, content);

        ReporterFixture fixture;
        fixture.writeFile(content);
        fixture.reporter->start();
        QCOMPARE(fixture.state(), State{});
        // A rejected file is left in place at start and is overwritten by the next save, which
        // here is the record that sets sharingSince.
        QVERIFY(QFile::exists(fixture.filePath)); // replaced by the next save

        fixture.reporter->record({});
        QCOMPARE(fixture.fileState(), fixture.state());
    }
};

QTEST_GUILESS_MAIN(UnlistedTimeReporterTest)
#include "tst_unlistedtimereporter.moc"
