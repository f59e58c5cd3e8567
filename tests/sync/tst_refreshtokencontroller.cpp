/*
 * Tests of RefreshTokenController run against an AuthController that shares the fake keychain and
 * fake URL session of ServiceClientFixture. Each test queues scripted replies on the fake session
 * and runs refreshToken to completion through the fixture. It then checks three things: the
 * request sent, the variant returned, and the tokens held both in AuthController's memory and in
 * the keychain. The cases cover the grant body, how tokens are stored, how each failure maps to an
 * error, and which refresh token is sent when the keychain and memory disagree. They also cover
 * replies that arrive after sign-out or after the refresher is destroyed.
 */
#include "sync/auth/AuthController.h"
#include "sync/auth/RefreshTokenController.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ServiceClientFixture.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Keychain item names the fixture seeds and the tests read back to see what was saved.
constexpr char accessItem[] = "pellimoApiAccessToken";
constexpr char refreshItem[] = "pellimoApiRefreshToken";

} // namespace

// A signed-in user whose keychain holds "old access" and "old refresh".
class RefreshFixture : public ServiceClientFixture {
public:
    std::shared_ptr<AuthController> auth;
    std::unique_ptr<RefreshTokenController> refresher;

    // The keychain is seeded before AuthController is built, and the refresher takes that same
    // shared AuthController, so a refresh and the test's checks see one token state.
    RefreshFixture() {
        keychain->setItem(accessItem, "old access");
        keychain->setItem(refreshItem, "old refresh");
        auth = std::make_shared<AuthController>(keychain, account, defaults, session, *configuration);
        refresher = std::make_unique<RefreshTokenController>(auth, *configuration);
    }

    // Blocks until the refresh coroutine finishes, so each test reads its result and side effects
    // in order.
    RefreshResult refresh() { return QCoro::waitFor(refresher->refreshToken()); }
};

class TestRefreshTokenController : public QObject {
    Q_OBJECT

private slots:
    void sendsRefreshGrant();
    void storesBothTokens();
    void keepsRefreshTokenWhenReplyHasNone();
    void failures_data();
    void failures();
    void undecodableReplyFailsWithDecoderError_data();
    void undecodableReplyFailsWithDecoderError();
    void usesRefreshTokenInMemoryWhenKeychainHasNone();
    void refreshAfterAFailedSaveSendsTheTokenInMemory();
    void withoutAnyRefreshTokenSendsNothing();
    void replyAfterSignOutStoresNothing();
    void replyAfterTheRefresherWentStoresNothing();
};

void TestRefreshTokenController::sendsRefreshGrant() {
    RefreshFixture fixture;
    // Only the outgoing request is checked here, so a 400 reply is enough to end the refresh.
    fixture.session->enqueue(FakeURLSession::http(400));

    fixture.refresh();

    QCOMPARE(fixture.session->sent.size(), std::size_t(1));
    const FakeURLSession::Sent& sent = fixture.session->sent.front();
    QCOMPARE(sent.call, "uploadTask");
    QCOMPARE(sent.request.url, QUrl(QStringLiteral("https://tarnwell.test/oauth/token")));
    QCOMPARE(sent.request.httpMethod, QStringLiteral("POST"));
    // Compared byte for byte, so the field order and the client credentials from the test
    // configuration must match exactly.
    QCOMPARE(*sent.body, QByteArray(R"({"refresh_token":"old refresh","client_id":"tarnwell-desktop",)"
                                    R"("client_secret":"fake-service-secret","grant_type":"refresh_token"})"));
}

void TestRefreshTokenController::storesBothTokens() {
    RefreshFixture fixture;
    fixture.session->enqueue(FakeURLSession::http(
        200, R"({"access_token":"new access","refresh_token":"new refresh","created_at":1,"expires_in":7200})"));

    // On success both tokens are replaced, in memory and in the keychain.
    QCOMPARE(std::get<QString>(fixture.refresh()), QStringLiteral("Successfully refreshed access token"));
    QCOMPARE(fixture.auth->accessToken(), QStringLiteral("new access"));
    QCOMPARE(fixture.auth->cachedRefreshToken(), QByteArray("new refresh"));
    QCOMPARE(fixture.keychain->item(accessItem), QByteArray("new access"));
    QCOMPARE(fixture.keychain->item(refreshItem), QByteArray("new refresh"));
}

void TestRefreshTokenController::keepsRefreshTokenWhenReplyHasNone() {
    RefreshFixture fixture;
    // The reply has no refresh_token, so the stored refresh token stays "old refresh" while the
    // access token is replaced.
    fixture.session->enqueue(
        FakeURLSession::http(200, R"({"access_token":"new access","created_at":1,"expires_in":2})"));

    QVERIFY(std::holds_alternative<QString>(fixture.refresh()));
    QCOMPARE(fixture.auth->accessToken(), QStringLiteral("new access"));
    QCOMPARE(fixture.keychain->item(accessItem), QByteArray("new access"));
    QCOMPARE(fixture.keychain->item(refreshItem), QByteArray("old refresh"));
}

void TestRefreshTokenController::failures_data() {
    QTest::addColumn<URLSessionResult>("reply");
    QTest::addColumn<AuthenticationError::Case>("expected");

    const QByteArray valid = R"({"access_token":"new","refresh_token":"new","created_at":1,"expires_in":2})";
    // Transport failure maps to networkConnectionFailure, 400 to invalidLoginDetails and 302 to
    // unexpectedRedirect, even though the body is valid. A 200 with a missing or empty access
    // token maps to decodeTokenError.
    QTest::newRow("transport") << FakeURLSession::transportFailure() << AuthenticationError::networkConnectionFailure;
    QTest::newRow("400") << FakeURLSession::http(400, valid) << AuthenticationError::invalidLoginDetails;
    QTest::newRow("302") << FakeURLSession::http(302, valid) << AuthenticationError::unexpectedRedirect;
    QTest::newRow("no access token") << FakeURLSession::http(200,
                                                             R"({"refresh_token":"new","created_at":1,"expires_in":2})")
                                     << AuthenticationError::decodeTokenError;
    QTest::newRow("empty access token")
        << FakeURLSession::http(200, R"({"access_token":"","refresh_token":"new","created_at":1,"expires_in":2})")
        << AuthenticationError::decodeTokenError;
}

void TestRefreshTokenController::failures() {
    QFETCH(URLSessionResult, reply);
    QFETCH(AuthenticationError::Case, expected);
    RefreshFixture fixture;
    fixture.session->enqueue(reply);

    // Whatever the failure, the old access and refresh tokens must stay in place.
    QCOMPARE(authenticationFailure(fixture.refresh()), expected);
    QCOMPARE(fixture.auth->accessToken(), QStringLiteral("old access"));
    QCOMPARE(fixture.keychain->item(refreshItem), QByteArray("old refresh"));
}

void TestRefreshTokenController::undecodableReplyFailsWithDecoderError_data() {
    QTest::addColumn<URLSessionResult>("reply");

    // Unlike 400, these statuses and a non-string access token produce a DecodingError rather than
    // an AuthenticationError.
    QTest::newRow("401 with an error body") << FakeURLSession::http(401, R"({"error":"invalid_token"})");
    QTest::newRow("503, empty body") << FakeURLSession::http(503);
    QTest::newRow("200, access token a number")
        << FakeURLSession::http(200, R"({"access_token":5,"created_at":1,"expires_in":2})");
}

void TestRefreshTokenController::undecodableReplyFailsWithDecoderError() {
    QFETCH(URLSessionResult, reply);
    RefreshFixture fixture;
    fixture.session->enqueue(reply);

    QVERIFY(std::holds_alternative<DecodingError>(fixture.refresh()));
    QCOMPARE(fixture.auth->accessToken(), QStringLiteral("old access"));
}

void TestRefreshTokenController::usesRefreshTokenInMemoryWhenKeychainHasNone() {
    RefreshFixture fixture;
    FakeUserActivityController tracking;
    // With the keychain empty and refusing saves, the refresh token from login exists only in
    // memory, and refresh must send that.
    fixture.keychain->items.clear();
    fixture.keychain->refusesSaves = true;
    fixture.session->enqueue(FakeURLSession::http(
        200, R"({"access_token":"signed in","refresh_token":"in memory","created_at":1,"expires_in":2})"));
    QCoro::waitFor(fixture.auth->logIn(QStringLiteral("ada@example.com"), QStringLiteral("pw"), tracking));
    fixture.session->enqueue(FakeURLSession::http(400));

    fixture.refresh();

    QVERIFY(fixture.session->sent.back().body->contains(R"("refresh_token":"in memory")"));
}

void TestRefreshTokenController::refreshAfterAFailedSaveSendsTheTokenInMemory() {
    RefreshFixture fixture;
    // The save is refused, so the keychain keeps "old refresh" while memory holds "new refresh";
    // the next refresh must prefer the one in memory.
    fixture.keychain->refusesSaves = true;
    fixture.session->enqueue(FakeURLSession::http(
        200, R"({"access_token":"new access","refresh_token":"new refresh","created_at":1,"expires_in":2})"));
    QVERIFY(std::holds_alternative<QString>(fixture.refresh()));
    // The keychain still holds the token that refresh used up.
    QCOMPARE(fixture.keychain->item(refreshItem), QByteArray("old refresh"));
    fixture.session->enqueue(FakeURLSession::http(400));

    fixture.refresh();

    QVERIFY(fixture.session->sent.back().body->contains(R"("refresh_token":"new refresh")"));
}

void TestRefreshTokenController::withoutAnyRefreshTokenSendsNothing() {
    RefreshFixture fixture;
    fixture.keychain->items.clear();

    // With no refresh token in the keychain or memory, refresh fails with encodeRefreshToken
    // before sending any request.
    QCOMPARE(authenticationFailure(fixture.refresh()), AuthenticationError::encodeRefreshToken);
    QVERIFY(fixture.session->sent.empty());
}

void TestRefreshTokenController::replyAfterSignOutStoresNothing() {
    RefreshFixture fixture;
    // Held replies let the test sign out between the request going out and its reply arriving;
    // completeNext then delivers that reply.
    fixture.session->holdsReplies = true;
    fixture.session->enqueue(FakeURLSession::http(
        200, R"({"access_token":"new access","refresh_token":"new refresh","created_at":1,"expires_in":2})"));

    auto refresh = fixture.refresher->refreshToken();
    fixture.auth->logOut();
    fixture.session->completeNext();

    // The late success is turned into a failure, and logOut's cleared state stays, with no tokens
    // in memory or the keychain.
    QVERIFY(authenticationFailure(QCoro::waitFor(refresh)));
    QCOMPARE(fixture.auth->accessToken(), std::nullopt);
    QCOMPARE(fixture.auth->cachedRefreshToken(), std::nullopt);
    QVERIFY(fixture.keychain->items.isEmpty());
}

// The refresher (with the dispatcher that owns it) dropped while its request is out: the late reply ends there.
void TestRefreshTokenController::replyAfterTheRefresherWentStoresNothing() {
    RefreshFixture fixture;
    fixture.session->holdsReplies = true;
    fixture.session->enqueue(FakeURLSession::http(
        200, R"({"access_token":"new access","refresh_token":"new refresh","created_at":1,"expires_in":2})"));

    auto refresh = fixture.refresher->refreshToken();
    // Destroying the refresher while its request is pending makes the result
    // networkConnectionFailure, and the old tokens stay.
    fixture.refresher.reset();
    fixture.session->completeNext();

    QCOMPARE(authenticationFailure(QCoro::waitFor(refresh)), AuthenticationError::networkConnectionFailure);
    QCOMPARE(fixture.auth->accessToken(), QStringLiteral("old access"));
    QCOMPARE(fixture.keychain->item(refreshItem), QByteArray("old refresh"));
}

QTEST_GUILESS_MAIN(TestRefreshTokenController)
#include "tst_refreshtokencontroller.moc"
