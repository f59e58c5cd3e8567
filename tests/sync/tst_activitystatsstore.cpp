/*
 * Tests ActivityStatsStore and the free function relativeAgoText. The store takes upload replies
 * through apply and turns them into display texts, a connection status, failure counters and
 * no-data times. Each store gets a period as its first argument (30 in most tests) and, where time
 * matters, a ManualClock whose clock() it reads. Advancing that clock therefore moves the store's
 * notion of now without any waiting. The text tests feed one reply field and check the formatted
 * output. The state tests check what apply, reset and the auth-failure window do to counters,
 * timestamps and signals.
 */
#include "sync/activity/ActivityStatsStore.h"
#include "sync/activity/RelativeAgoText.h"
#include "tests/support/ManualClock.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// A fixed local date at the given hour and minute, so the expected clock texts do not depend on
// the day the test runs.
QDateTime local(int hour, int minute) {
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute), Qt::LocalTime);
}

// A reply that carries only lastUpdated; every other statistic is left empty.
ApiActivityUploadResponseData withLastUpdated(const QDateTime& lastUpdated) {
    ApiActivityUploadResponseData reply;
    reply.lastUpdated = lastUpdated;
    return reply;
}

} // namespace

class TestActivityStatsStore : public QObject {
    Q_OBJECT

private slots:
    void productivityText_data();
    void productivityText();
    void suggestions_data();
    void suggestions();
    void relativeAgoText_data();
    void relativeAgoText();
    void lastUpdatedText();
    void firstDataExpectedText_data();
    void firstDataExpectedText();

    void applyCopiesEveryStatisticAndClearsFailures();
    void replyWithoutDateRestartsNoDataTime();
    void resetKeepsNoDataTimeWhenNoDataEverArrived();
    void announcesEveryAssignment();
    void authFailureWindow();
};

void TestActivityStatsStore::productivityText_data() {
    QTest::addColumn<std::optional<double>>("ratio");
    QTest::addColumn<QString>("expected");

    // 0.125 is 12.5 percent, which rounds half up to 13%.
    QTest::newRow("half rounds up") << std::optional(0.125) << QStringLiteral("13%");
    // -12.5 percent rounds away from zero, to -13%.
    QTest::newRow("negative half rounds away from zero") << std::optional(-0.125) << QStringLiteral("-13%");
    QTest::newRow("whole") << std::optional(1.0) << QStringLiteral("100%");
    // -0.1 percent rounds to zero and is shown without a minus sign.
    QTest::newRow("tiny negative is zero") << std::optional(-0.001) << QStringLiteral("0%");
    // A reply with no ratio shows three hyphens.
    QTest::newRow("none") << std::optional<double>() << QStringLiteral("---");
}

void TestActivityStatsStore::productivityText() {
    QFETCH(std::optional<double>, ratio);
    QFETCH(QString, expected);
    ActivityStatsStore store(30);
    ApiActivityUploadResponseData reply;
    reply.productivityRatio = ratio;

    store.apply(reply);

    QCOMPARE(store.productivityText(), expected);
}

void TestActivityStatsStore::suggestions_data() {
    QTest::addColumn<std::optional<qint64>>("habit");
    QTest::addColumn<std::optional<qint64>>("tool");
    QTest::addColumn<QString>("breakdown");
    QTest::addColumn<std::optional<qint64>>("total");

    // The total is the sum, 1 + 3 = 4. A count of exactly 1 takes the singular word; 0 and 3 take
    // the plural.
    QTest::newRow("1 and 3") << std::optional<qint64>(1) << std::optional<qint64>(3)
                             << QStringLiteral("1 behavior suggestion | 3 tool suggestions")
                             << std::optional<qint64>(4);
    // A missing count shows as an em dash in the breakdown but adds nothing to the total: none + 0
    // = 0 and none + 3 = 3. The total is none only when both counts are missing.
    QTest::newRow("none and 0") << std::optional<qint64>() << std::optional<qint64>(0)
                                << QStringLiteral(u"\u2014 behavior suggestions | 0 tool suggestions")
                                << std::optional<qint64>(0);
    QTest::newRow("none and 3") << std::optional<qint64>() << std::optional<qint64>(3)
                                << QStringLiteral(u"\u2014 behavior suggestions | 3 tool suggestions")
                                << std::optional<qint64>(3);
    QTest::newRow("none and none") << std::optional<qint64>() << std::optional<qint64>()
                                   << QStringLiteral(u"\u2014 behavior suggestions | \u2014 tool suggestions")
                                   << std::optional<qint64>();
    // Counts beyond any real number of suggestions still add up without overflowing.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // max + 1 would overflow, so the total stops at the largest qint64.
    QTest::newRow("sum beyond 64 bits") << std::optional<qint64>(largest) << std::optional<qint64>(1)
                                        << QStringLiteral("9223372036854775807 behavior suggestions | 1 tool suggestion")
                                        << std::optional<qint64>(largest);
    // -max + -2 is one below the smallest qint64, so the total stops at min.
    QTest::newRow("sum below 64 bits") << std::optional<qint64>(-largest) << std::optional<qint64>(-2)
                                       << QStringLiteral("-9223372036854775807 behavior suggestions | -2 tool suggestions")
                                       << std::optional<qint64>(std::numeric_limits<qint64>::min());
}

void TestActivityStatsStore::suggestions() {
    QFETCH(std::optional<qint64>, habit);
    QFETCH(std::optional<qint64>, tool);
    QFETCH(QString, breakdown);
    QFETCH(std::optional<qint64>, total);
    ActivityStatsStore store(30);
    ApiActivityUploadResponseData reply;
    reply.validHabitSuggestionsCount = habit;
    reply.validHushletSuggestionsCount = tool;

    store.apply(reply);

    QCOMPARE(store.suggestionsBreakdownText(), breakdown);
    QCOMPARE(store.totalSuggestionsCount(), total);
}

void TestActivityStatsStore::relativeAgoText_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");

    // Anything under 10 seconds reads as "just now", and so does a negative span.
    QTest::newRow("9.9 s") << 9.9 << QStringLiteral("just now");
    QTest::newRow("negative") << -30.0 << QStringLiteral("just now");
    QTest::newRow("10 s") << 10.0 << QStringLiteral("10 sec ago");
    // Seconds are floored, so 59.9 shows as 59.
    QTest::newRow("59.9 s") << 59.9 << QStringLiteral("59 sec ago");
    QTest::newRow("60 s") << 60.0 << QStringLiteral("1 min ago");
    // 3599 s is 59.98 minutes, floored to 59.
    QTest::newRow("3599 s") << 3599.0 << QStringLiteral("59 min ago");
    QTest::newRow("3600 s") << 3600.0 << QStringLiteral("1 hr ago");
    // 86399 s is 23.99 hours, floored to 23.
    QTest::newRow("86399 s") << 86399.0 << QStringLiteral("23 hr ago");
    QTest::newRow("one day") << 86400.0 << QStringLiteral("1 day ago");
    // 172799 s is just under two days and floors to 1, so the singular "day" is used.
    QTest::newRow("a second short of two days") << 172799.0 << QStringLiteral("1 day ago");
    QTest::newRow("two days") << 172800.0 << QStringLiteral("2 days ago");
}

void TestActivityStatsStore::relativeAgoText() {
    QFETCH(double, seconds);
    QFETCH(QString, expected);

    // Qualified so that the free function is called; inside this class the bare name would find
    // the test slot of the same name.
    QCOMPARE(tarnwell::relativeAgoText(seconds), expected);
}

void TestActivityStatsStore::lastUpdatedText() {
    ManualClock clock;
    ActivityStatsStore store(30, clock.clock());
    // Before any reply has a date, there is no text at all.
    QCOMPARE(store.lastUpdatedText(), std::nullopt);

    store.apply(withLastUpdated(clock.now()));
    clock.advance(125);

    // The reply is dated at the clock's time and the clock then moves 125 s: 125 / 60 floors to 2
    // minutes.
    QCOMPARE(store.lastUpdatedText(), QStringLiteral("2 min ago"));
}

void TestActivityStatsStore::firstDataExpectedText_data() {
    QTest::addColumn<QDateTime>("observed");
    QTest::addColumn<double>("period");
    QTest::addColumn<QString>("expected");

    // In both rows the expected time is the creation time plus twice the period: 14:00 + 2 × 300 s
    // is 2:10pm, and 9:55 + 2 × 600 s is 10:15am.
    QTest::newRow("afternoon") << local(14, 0) << 300.0 << QStringLiteral("2:10pm");
    QTest::newRow("morning, no leading zero") << local(9, 55) << 600.0 << QStringLiteral("10:15am");
}

void TestActivityStatsStore::firstDataExpectedText() {
    QFETCH(QDateTime, observed);
    QFETCH(double, period);
    QFETCH(QString, expected);
    ManualClock clock(observed);
    ActivityStatsStore store(period, clock.clock());
    // Moving the clock an hour later leaves the expected text unchanged, so it does not follow the
    // current time.
    clock.advance(3600);

    QCOMPARE(store.firstDataExpectedText(), expected);
}

void TestActivityStatsStore::applyCopiesEveryStatisticAndClearsFailures() {
    ManualClock clock;
    ActivityStatsStore store(30, clock.clock());
    // consecutiveFailureCount is a public field, set directly so the reset done by apply can be
    // seen.
    store.consecutiveFailureCount = 3;
    // A failing status here means the active status checked below must come from apply.
    store.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::serverError}));
    QVERIFY(!store.authFailureWindowExpired());
    ApiActivityUploadResponseData full;
    full.totalTime = 5400;
    full.productivityRatio = 0.5;
    full.activeHushletsCount = 1;
    full.scheduledHushletsCount = 2;
    full.validHabitSuggestionsCount = 3;
    full.validHushletSuggestionsCount = 4;
    full.lastUpdated = clock.now();
    store.apply(full);

    // A reply that lacks every statistic clears them all, and still counts as a success.
    store.consecutiveFailureCount = 2;
    // `{}` is a default reply with every optional empty.
    store.apply({});

    QCOMPARE(store.consecutiveFailureCount, 0);
    QVERIFY(store.connectionStatus().isActive());
    QCOMPARE(store.totalTimeSeconds(), std::nullopt);
    QCOMPARE(store.productivityRatio(), std::nullopt);
    QCOMPARE(store.activeHushletsCount(), std::nullopt);
    QCOMPARE(store.scheduledHushletsCount(), std::nullopt);
    QCOMPARE(store.totalSuggestionsCount(), std::nullopt);
    QCOMPARE(store.lastUpdated(), std::nullopt);
    // The window was closed by the first reply: this failure opens a new one.
    clock.advance(7200);
    QVERIFY(!store.authFailureWindowExpired());
}

void TestActivityStatsStore::replyWithoutDateRestartsNoDataTime() {
    ManualClock clock;
    ActivityStatsStore store(30, clock.clock());
    store.apply(withLastUpdated(clock.now()));
    // A reply with a date leaves no no-data time.
    QCOMPARE(store.nilObservedAt(), std::nullopt);
    clock.advance(90);

    // A reply without a date records now, 90 s in, as the time no data was seen.
    store.apply({});

    QCOMPARE(store.nilObservedAt(), clock.now());
    clock.advance(90);
    store.reset();
    // A reset 90 s later keeps the time already recorded instead of taking now, so the expected
    // value is now minus 90 s.
    QCOMPARE(store.nilObservedAt(), clock.now().addSecs(-90));
}

void TestActivityStatsStore::resetKeepsNoDataTimeWhenNoDataEverArrived() {
    ManualClock clock;
    const QDateTime created = clock.now();
    // A store that never received data counts its creation time as the start of no data.
    ActivityStatsStore store(30, clock.clock());
    clock.advance(600);

    // Even 600 s later, the reset leaves that creation time in place.
    store.reset();

    QCOMPARE(store.nilObservedAt(), created);
}

void TestActivityStatsStore::announcesEveryAssignment() {
    ActivityStatsStore store(30);
    QSignalSpy lastUpdated(&store, &ActivityStatsStore::lastUpdatedChanged);
    QSignalSpy totalTime(&store, &ActivityStatsStore::totalTimeSecondsChanged);
    QSignalSpy connection(&store, &ActivityStatsStore::connectionStatusChanged);

    // Every assignment is announced, even one that stores what was already there, so two resets
    // give two signals of each kind.
    store.reset();
    store.reset();

    QCOMPARE(lastUpdated.size(), 2);
    QCOMPARE(totalTime.size(), 2);
    QCOMPARE(connection.size(), 2);
}

void TestActivityStatsStore::authFailureWindow() {
    ManualClock clock;
    ActivityStatsStore store(30, clock.clock());

    QVERIFY(!store.authFailureWindowExpired());
    // The window runs 7200 s from creation, so at 7199.9 s it has not run out.
    clock.advance(7199.9);
    QVERIFY(!store.authFailureWindowExpired());
    clock.advance(0.1);
    QVERIFY(store.authFailureWindowExpired());
    // Expiry is reported once: asked again at the same moment, the store answers false.
    QVERIFY(!store.authFailureWindowExpired());
}

QTEST_GUILESS_MAIN(TestActivityStatsStore)
#include "tst_activitystatsstore.moc"
