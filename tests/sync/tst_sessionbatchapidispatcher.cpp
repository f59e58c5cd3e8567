/*
 * Unit tests for the batch dispatcher over a fake URL session that replays queued replies and
 * records each request it is given. DispatcherFixture seeds the keychain with tokens, fixes the
 * clock and the time zone, and wraps upload and summary in blocking waits. Tests queue replies in
 * the order the dispatcher consumes them (request, token refresh, retry) and then check the
 * recorded requests, the result variant and the error logger. Some tests set holdsReplies and
 * release replies by hand, so that a sign-out, a sign-in or the dispatcher's destruction happens
 * while a request is in flight. The last tests call the static reply decoder directly.
 */
#include "sync/activity/SessionBatchAPIDispatcher.h"
#include "sync/auth/AuthController.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tests/support/ServiceClientFixture.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Keychain keys for the two tokens; writing them directly makes the fixture signed in without any
// network sign-in.
constexpr char accessItem[] = "pellimoApiAccessToken";
constexpr char refreshItem[] = "pellimoApiRefreshToken";
// Reply served to a token refresh in the retry tests; the retried request must then carry "fresh".
const QByteArray refreshed = R"({"access_token":"fresh","refresh_token":"next","created_at":1,"expires_in":2})";

// Maps any success to nullopt, so the outcome of a call compares with one optional reason.
std::optional<APIFailureReason> failure(const APIUploadResult& result) {
    if (const auto* reason = std::get_if<APIFailureReason>(&result))
        return *reason;
    return std::nullopt;
}

// Returns the first Authorization header value, or an empty array when the request had none.
QByteArray authorization(const FakeURLSession::Sent& sent) {
    for (const auto& [name, value] : sent.request.headers)
        if (name == "Authorization")
            return value;
    return {};
}

} // namespace

namespace tarnwell {

// Declared in the type's own namespace so QCOMPARE can find it and print the case and text when
// two reasons differ.
char* toString(const APIFailureReason& reason) {
    return QTest::toString(QStringLiteral("reason %1 \"%2\"").arg(reason.reasonCase).arg(reason.text));
}

} // namespace tarnwell

// A signed-in user ("stale" access token, "spare" refresh token) and a dispatcher in New York in winter.
class DispatcherFixture : public ServiceClientFixture {
public:
    std::shared_ptr<RecordingErrorLogger> errorLogger = std::make_shared<RecordingErrorLogger>();
    // Noon UTC on 15 January is 07:00 in New York, under the winter offset of UTC−5.
    ManualClock clock{QDateTime::fromString(QStringLiteral("2024-01-15T12:00:00Z"), Qt::ISODate)};
    std::shared_ptr<AuthController> auth;
    std::unique_ptr<SessionBatchAPIDispatcher> dispatcher;

    // With signedIn false the keychain stays empty, which is how the no-token path is tested.
    explicit DispatcherFixture(bool signedIn = true) {
        if (signedIn) {
            keychain->setItem(accessItem, "stale");
            keychain->setItem(refreshItem, "spare");
        }
        // Built after the keychain is seeded, using the fixture's session, account, defaults and
        // configuration.
        auth = std::make_shared<AuthController>(keychain, account, defaults, session, *configuration);
        dispatcher = std::make_unique<SessionBatchAPIDispatcher>(
            auth, *configuration, clock.clock(), [] { return QTimeZone("America/New_York"); }, errorLogger);
    }

    // Uploads a fixed small body, so tests can compare the bytes that were sent.
    APIUploadResult upload() { return QCoro::waitFor(dispatcher->uploadSessionBatch("{\"batch\":1}", session)); }
    APIUploadResult summary() { return QCoro::waitFor(dispatcher->fetchActivitySummary(session)); }
};

class TestSessionBatchAPIDispatcher : public QObject {
    Q_OBJECT

private slots:
    void uploadRequest();
    void summaryRequest_data();
    void summaryRequest();
    void withoutTokenNothingIsSent();

    void statusOutcomes_data();
    void statusOutcomes();
    void retriesOnceAfterRefresh();
    void secondUnauthorisedGivesUp();
    void refreshFailureStillRetries();
    void noRetryAfterAChangeOfAccount();
    void replyAfterTheDispatcherWentEndsThere_data();
    void replyAfterTheDispatcherWentEndsThere();

    void undecodableReplyIsReported_data();
    void undecodableReplyIsReported();
    void replyErrors_data();
    void replyErrors();

    void decodesReply();
    void decodingRules_data();
    void decodingRules();
};

// Checks everything the upload puts on the wire: the session's upload call, the URL, POST, a
// 60-second limit, the JSON content type before the bearer token, the exact body, and the shared
// CrossHostRedirectGuard as the delegate.
void TestSessionBatchAPIDispatcher::uploadRequest() {
    DispatcherFixture fixture;
    fixture.session->enqueue(FakeURLSession::http(200, "{}"));

    fixture.upload();

    const FakeURLSession::Sent& sent = fixture.session->sent.at(0);
    QCOMPARE(sent.call, "upload");
    QCOMPARE(sent.request.url, QUrl(QStringLiteral("https://tarnwell.test/api/v1/user_activities")));
    QCOMPARE(sent.request.httpMethod, QStringLiteral("POST"));
    QCOMPARE(sent.request.timeoutSeconds, 60);
    const decltype(sent.request.headers) headers = {{"Content-Type", "application/json"},
                                                    {"Authorization", "Bearer stale"}};
    QCOMPARE(sent.request.headers, headers);
    QCOMPARE(*sent.body, QByteArray("{\"batch\":1}"));
    QCOMPARE(sent.delegate, CrossHostRedirectGuard::shared());
}

// The offset is taken for the clock's current instant in New York, in seconds: −5 h is −18000 in
// January and −4 h is −14400 in July, once daylight time applies.
void TestSessionBatchAPIDispatcher::summaryRequest_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("query");

    QTest::newRow("winter, five hours west")
        << QDateTime::fromString(QStringLiteral("2024-01-15T12:00:00Z"), Qt::ISODate)
        << QStringLiteral("timezone_offset=-18000");
    QTest::newRow("summer, four hours west")
        << QDateTime::fromString(QStringLiteral("2024-07-15T12:00:00Z"), Qt::ISODate)
        << QStringLiteral("timezone_offset=-14400");
}

void TestSessionBatchAPIDispatcher::summaryRequest() {
    QFETCH(QDateTime, now);
    QFETCH(QString, query);
    DispatcherFixture fixture;
    // Set before the call, because the offset is worked out from the clock when the summary is
    // requested.
    fixture.clock.set(now);
    fixture.session->enqueue(FakeURLSession::http(200, "{}"));

    fixture.summary();

    const FakeURLSession::Sent& sent = fixture.session->sent.at(0);
    QCOMPARE(sent.call, "data");
    QCOMPARE(sent.request.url.toString(QUrl::RemoveQuery),
             QStringLiteral("https://tarnwell.test/api/v1/user_activities/summary"));
    QCOMPARE(sent.request.url.query(), query);
    QCOMPARE(sent.request.httpMethod, QStringLiteral("GET"));
    // A GET with no body carries only the Authorization header and no content type.
    const decltype(sent.request.headers) headers = {{"Authorization", "Bearer stale"}};
    QCOMPARE(sent.request.headers, headers);
}

// With no stored token both calls fail at once as notAuthenticated and the session records
// nothing.
void TestSessionBatchAPIDispatcher::withoutTokenNothingIsSent() {
    DispatcherFixture fixture(false);

    QCOMPARE(failure(fixture.upload()), APIFailureReason{APIFailureReason::notAuthenticated});
    QCOMPARE(failure(fixture.summary()), APIFailureReason{APIFailureReason::notAuthenticated});
    QVERIFY(fixture.session->sent.empty());
}

// Maps one reply to its result for both upload and summary; nullopt means success.
void TestSessionBatchAPIDispatcher::statusOutcomes_data() {
    QTest::addColumn<URLSessionResult>("reply");
    QTest::addColumn<std::optional<APIFailureReason>>("expected");

    using Reason = APIFailureReason;
    QTest::newRow("200") << FakeURLSession::http(200, "{}") << std::optional<Reason>();
    // A 204 has no body, so decoding fails and the call counts as a server error.
    QTest::newRow("204 without a body is undecodable")
        << FakeURLSession::http(204) << std::optional(Reason{Reason::serverError});
    QTest::newRow("500") << FakeURLSession::http(500, "{}") << std::optional(Reason{Reason::serverError});
    // The session does not follow the 302, so the dispatcher sees a 302 and reports a server
    // error.
    QTest::newRow("refused redirect") << FakeURLSession::http(302) << std::optional(Reason{Reason::serverError});
    QTest::newRow("transport") << FakeURLSession::transportFailure()
                               << std::optional(Reason{Reason::networkUnavailable});
    // Cut at its time limit: the line at the quit says the reply was too slow, not that there was no connection.
    QTest::newRow("timed out") << URLSessionResult{.data = {},
                                                   .response = {},
                                                   .error = TransportError{QNetworkReply::TimeoutError, {}}}
                               << std::optional(Reason{.reasonCase = Reason::networkUnavailable, .isTimedOut = true});
    // A cancelled request is networkUnavailable without the timeout flag.
    QTest::newRow("cancelled") << URLSessionResult{.data = {},
                                                   .response = {},
                                                   .error = TransportError{QNetworkReply::OperationCanceledError, {}}}
                               << std::optional(Reason{Reason::networkUnavailable});
    // A response that is not an HTTP response, with a decodable body, is taken as success.
    QTest::newRow("not HTTP, decodable") << URLSessionResult{.data = "{}", .response = URLResponse{}, .error = {}}
                                         << std::optional<Reason>();
}

void TestSessionBatchAPIDispatcher::statusOutcomes() {
    QFETCH(URLSessionResult, reply);
    QFETCH(std::optional<APIFailureReason>, expected);
    // Each row runs once for upload and once for summary, each with a fresh fixture, because every
    // call consumes a queued reply.
    for (const bool upload : {true, false}) {
        DispatcherFixture fixture;
        fixture.session->enqueue(reply);

        const std::optional<APIFailureReason> reason = failure(upload ? fixture.upload() : fixture.summary());
        QCOMPARE(reason, expected);
        // isTimedOut is compared on its own as well, so the timeout flag is checked explicitly.
        if (expected)
            QCOMPARE(reason->isTimedOut, expected->isTimedOut);
        // Only a 401 refreshes.
        QCOMPARE(fixture.session->sent.size(), std::size_t(1));
    }
}

// Replies queued in order: the first request is refused, the refresh succeeds, and the retry
// returns total_time 60.
void TestSessionBatchAPIDispatcher::retriesOnceAfterRefresh() {
    DispatcherFixture fixture;
    fixture.session->enqueue(FakeURLSession::http(401));
    fixture.session->enqueue(FakeURLSession::http(200, refreshed));
    fixture.session->enqueue(FakeURLSession::http(200, R"({"total_time":60})"));

    const APIUploadResult result = fixture.upload();

    QCOMPARE(std::get<ApiActivityUploadResponseData>(result).totalTime, 60);
    const auto& sent = fixture.session->sent;
    // Three requests: the original with "stale", the token call, and the retry with "fresh" and
    // the same body.
    QCOMPARE(sent.size(), std::size_t(3));
    QCOMPARE(authorization(sent[0]), QByteArray("Bearer stale"));
    QCOMPARE(sent[1].request.url.path(), QStringLiteral("/oauth/token"));
    QCOMPARE(authorization(sent[2]), QByteArray("Bearer fresh"));
    QCOMPARE(*sent[2].body, *sent[0].body);
}

// A 401 on the retry ends the call as notAuthenticated; exactly three requests shows there was no
// second refresh.
void TestSessionBatchAPIDispatcher::secondUnauthorisedGivesUp() {
    DispatcherFixture fixture;
    fixture.session->enqueue(FakeURLSession::http(401));
    fixture.session->enqueue(FakeURLSession::http(200, refreshed));
    fixture.session->enqueue(FakeURLSession::http(401));

    QCOMPARE(failure(fixture.summary()), APIFailureReason{APIFailureReason::notAuthenticated});
    QCOMPARE(fixture.session->sent.size(), std::size_t(3));
}

// A failed refresh (400) still allows one retry, which goes out with the old "stale" token because
// nothing replaced it.
void TestSessionBatchAPIDispatcher::refreshFailureStillRetries() {
    DispatcherFixture fixture;
    fixture.session->enqueue(FakeURLSession::http(401));
    fixture.session->enqueue(FakeURLSession::http(400));
    fixture.session->enqueue(FakeURLSession::http(200, "{}"));

    QVERIFY(!failure(fixture.upload()));
    QCOMPARE(authorization(fixture.session->sent[2]), QByteArray("Bearer stale"));
}

void TestSessionBatchAPIDispatcher::noRetryAfterAChangeOfAccount() {
    for (const bool upload : {true, false}) {
        DispatcherFixture fixture;
        FakeUserActivityController tracking;
        // Held requests wait until the test releases them with completeNext or completeLatest,
        // which lets the sign-out and sign-in land between them.
        fixture.session->holdsReplies = true;
        auto sending = upload ? fixture.dispatcher->uploadSessionBatch("{\"batch\":1}", fixture.session)
                              : fixture.dispatcher->fetchActivitySummary(fixture.session);
        fixture.session->enqueue(FakeURLSession::http(401));
        // Releases the 401 for the first account's request; the dispatcher then starts a refresh,
        // and QTRY waits until that refresh is pending.
        fixture.session->completeNext();
        QTRY_COMPARE(fixture.session->waiting(), std::size_t(1)); // the refresh

        // While the refresh is slow, the user signs out and another one signs in.
        fixture.auth->logOut();
        auto signingIn = fixture.auth->logIn(QStringLiteral("grace@example.com"), QStringLiteral("pw"), tracking);
        fixture.session->enqueue(FakeURLSession::http(
            200, R"({"access_token":"grace","refresh_token":"grace refresh","created_at":1,"expires_in":2})"));
        // Answers the new sign-in's token request, the newest one held, while the old refresh
        // stays pending.
        fixture.session->completeLatest();
        QVERIFY(std::holds_alternative<QString>(QCoro::waitFor(signingIn)));
        // The refresh ends after all; a retry would be answered at once.
        fixture.session->holdsReplies = false;
        fixture.session->enqueue(FakeURLSession::http(200, refreshed));
        fixture.session->enqueue(FakeURLSession::http(200, "{}"));
        // Releases the old refresh. The dispatcher must see that the account changed and give up
        // instead of retrying.
        fixture.session->completeNext();

        QCOMPARE(failure(QCoro::waitFor(sending)), APIFailureReason{APIFailureReason::notAuthenticated});
        // The first account's request went out once, and never with the new account's token.
        const char* call = upload ? "upload" : "data";
        const auto requests = std::ranges::count_if(
            fixture.session->sent, [call](const auto& sent) { return QByteArrayView(sent.call) == call; });
        // Counts only upload or data calls, so token requests are left out; exactly one means no
        // retry went out.
        QCOMPARE(requests, 1);
    }
}

// The dispatcher dropped while its request is out: a late reply (a 401 that would refresh, or a reply to decode) ends
// there as a request without a reply, refreshing, reporting and retrying nothing.
void TestSessionBatchAPIDispatcher::replyAfterTheDispatcherWentEndsThere_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("unauthorised") << 401 << QByteArray();
    QTest::newRow("undecodable") << 200 << QByteArray("not json");
}
// The reply arrives only after reset, so the dispatcher is already gone when it is handled.
void TestSessionBatchAPIDispatcher::replyAfterTheDispatcherWentEndsThere() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    DispatcherFixture fixture;
    fixture.session->holdsReplies = true;
    fixture.session->enqueue(FakeURLSession::http(status, body));

    auto sending = fixture.dispatcher->uploadSessionBatch("{\"batch\":1}", fixture.session);
    fixture.dispatcher.reset();
    fixture.session->completeNext();

    // Ends as networkUnavailable with one request sent and no report logged, for both the 401 row
    // and the undecodable row.
    QCOMPARE(failure(QCoro::waitFor(sending)), APIFailureReason{APIFailureReason::networkUnavailable});
    QCOMPARE(fixture.session->sent.size(), std::size_t(1));
    QVERIFY(fixture.errorLogger->reports.isEmpty());
}

// Bodies that parse as no valid reply: not JSON, a date with fractions of a second or no zone, and
// an error entry without its message key.
void TestSessionBatchAPIDispatcher::undecodableReplyIsReported_data() {
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("not JSON") << QByteArray("<html>");
    QTest::newRow("fractional seconds") << QByteArray(R"({"last_updated":"2024-03-05T13:00:00.5Z"})");
    QTest::newRow("no zone designator") << QByteArray(R"({"last_updated":"2024-03-05T13:00:00"})");
    QTest::newRow("error entry without message") << QByteArray(R"({"errors":[{"text":"x"}]})");
}

void TestSessionBatchAPIDispatcher::undecodableReplyIsReported() {
    QFETCH(QByteArray, body);
    DispatcherFixture fixture;
    fixture.session->enqueue(FakeURLSession::http(200, body));

    // Each undecodable body gives serverError and exactly one report in the DecodingError domain.
    QCOMPARE(failure(fixture.upload()), APIFailureReason{APIFailureReason::serverError});
    QCOMPARE(fixture.errorLogger->reports.size(), 1);
    QCOMPARE(fixture.errorLogger->reports.front().domain, QStringLiteral("DecodingError"));
}

// A non-empty errors list makes the upload fail with the first entry's message; an empty list is
// success.
void TestSessionBatchAPIDispatcher::replyErrors_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<APIFailureReason>>("uploadFailure");

    QTest::newRow("two errors: the first one's message")
        << QByteArray(R"({"errors":[{"message":"Quota exceeded"},{"message":"Second"}]})")
        << std::optional(APIFailureReason::withMessage(QStringLiteral("Quota exceeded")));
    QTest::newRow("empty list") << QByteArray(R"({"errors":[]})") << std::optional<APIFailureReason>();
}

// Queued twice because upload and summary each consume one reply; the summary succeeds even when
// the body lists errors.
void TestSessionBatchAPIDispatcher::replyErrors() {
    QFETCH(QByteArray, body);
    QFETCH(std::optional<APIFailureReason>, uploadFailure);
    DispatcherFixture fixture;
    fixture.session->enqueue(FakeURLSession::http(200, body));
    fixture.session->enqueue(FakeURLSession::http(200, body));

    QCOMPARE(failure(fixture.upload()), uploadFailure);
    QCOMPARE(failure(fixture.summary()), std::nullopt);
}

// The +01:00 timestamp at 14:00 equals 13:00 UTC. A null count decodes to nullopt, the unknown key
// is ignored, and an empty object gives the default-constructed value.
void TestSessionBatchAPIDispatcher::decodesReply() {
    const ApiActivityUploadResponseData reply = ApiActivityUploadResponseData::decode(R"({
        "errors": [], "messages": [{"message": "Welcome"}], "total_time": 5400, "productivity_ratio": 1,
        "last_updated": "2024-03-05T14:00:00+01:00", "active_hushlets_count": 3, "scheduled_hushlets_count": null,
        "valid_habit_suggestions_count": 0, "valid_hushlet_suggestions_count": 4,
        "sensitive_category_opt_ins": ["health", "dating"], "share_unlisted_time": true, "unknown": {"a": 1}
    })");

    QCOMPARE(reply.errors, QList<ApiResponseMessage>());
    QCOMPARE(reply.messages, QList<ApiResponseMessage>{{QStringLiteral("Welcome")}});
    QCOMPARE(reply.totalTime, 5400);
    QCOMPARE(reply.productivityRatio, 1.0);
    QCOMPARE(reply.lastUpdated, QDateTime::fromString(QStringLiteral("2024-03-05T13:00:00Z"), Qt::ISODate));
    QCOMPARE(reply.activeHushletsCount, 3);
    QCOMPARE(reply.scheduledHushletsCount, std::nullopt);
    QCOMPARE(reply.validHabitSuggestionsCount, 0);
    QCOMPARE(reply.validHushletSuggestionsCount, 4);
    QCOMPARE(reply.sensitiveCategoryOptIns, (QStringList{QStringLiteral("health"), QStringLiteral("dating")}));
    QCOMPARE(reply.shareUnlistedTime, true);
    QCOMPARE(ApiActivityUploadResponseData::decode("{}"), ApiActivityUploadResponseData{});
}

// Types are strict: nothing is converted from string, double or number to another type. Negative
// integers are accepted. Dates must be a real calendar day with seconds, an upper-case T, and
// either Z or an offset with a colon.
void TestSessionBatchAPIDispatcher::decodingRules_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("integer as double") << QByteArray(R"({"total_time":1.5})") << false;
    QTest::newRow("integer as string") << QByteArray(R"({"active_hushlets_count":"3"})") << false;
    // 18446744073709551615 is 2^64 − 1, beyond any signed 64-bit integer, so decoding rejects it.
    QTest::newRow("integer beyond 64 bits") << QByteArray(R"({"total_time":18446744073709551615})") << false;
    QTest::newRow("ratio as string") << QByteArray(R"({"productivity_ratio":"0.5"})") << false;
    QTest::newRow("Boolean as number") << QByteArray(R"({"share_unlisted_time":1})") << false;
    QTest::newRow("slug not a string") << QByteArray(R"({"sensitive_category_opt_ins":[1]})") << false;
    QTest::newRow("not an object") << QByteArray("[]") << false;
    QTest::newRow("negative integer") << QByteArray(R"({"total_time":-5})") << true;
    QTest::newRow("date in UTC") << QByteArray(R"({"last_updated":"2024-03-05T13:00:00Z"})") << true;
    QTest::newRow("date with lower-case z") << QByteArray(R"({"last_updated":"2024-03-05T13:00:00z"})") << false;
    QTest::newRow("date without seconds") << QByteArray(R"({"last_updated":"2024-03-05T13:00Z"})") << false;
    QTest::newRow("date with space") << QByteArray(R"({"last_updated":"2024-03-05 13:00:00Z"})") << false;
    QTest::newRow("date that does not exist") << QByteArray(R"({"last_updated":"2024-02-30T13:00:00Z"})") << false;
    QTest::newRow("zone without colon") << QByteArray(R"({"last_updated":"2024-03-05T13:00:00+0100"})") << false;
}

// Rejection is signalled only by throwing DecodingError; any other exception escapes and fails the
// test instead of counting as a refusal.
void TestSessionBatchAPIDispatcher::decodingRules() {
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);

    bool decoded = true;
    try {
        ApiActivityUploadResponseData::decode(json);
    } catch (const DecodingError&) {
        decoded = false;
    }
    QCOMPARE(decoded, decodes);
}

QTEST_GUILESS_MAIN(TestSessionBatchAPIDispatcher)
#include "tst_sessionbatchapidispatcher.moc"
