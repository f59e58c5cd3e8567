/*
 * Drives AuthController through start-up, sign-in and sign-out scenarios, then checks the fake
 * keychain, the user defaults, the controller's cached tokens and the fake activity tracker. Each
 * test builds an AuthFixture and seeds the keychain or defaults before make(), because
 * construction reads stored state. It queues scripted replies on the fake session and then signs
 * in. With held replies and completeNext, a test can put a sign-out, a second sign-in or the
 * controller's destruction between a request and its reply. The privacy tests check how pending
 * unsynced preferences are tagged with an account hash on sign-out and kept or dropped on the next
 * sign-in.
 */
#include "sync/auth/AuthController.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/privacy/PrivacySettings.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ServiceClientFixture.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Keychain item names under which the controller keeps its tokens; tests seed and inspect the fake
// keychain by these names.
constexpr char accessItem[] = "pellimoApiAccessToken";
constexpr char refreshItem[] = "pellimoApiRefreshToken";

// Builds the JSON body of a successful password grant. A refresh_token field is added only when
// one is passed, so tokenReply("x") yields a grant with no refresh token at all.
QByteArray tokenReply(const char* accessToken, const char* refreshToken = nullptr) {
    nlohmann::json reply = {
        {"access_token", accessToken}, {"token_type", "Bearer"}, {"created_at", 1700000000}, {"expires_in", 7200}};
    if (refreshToken)
        reply["refresh_token"] = refreshToken;
    return QByteArray::fromStdString(reply.dump());
}

} // namespace

// A controller over an in-memory keychain, scripted network replies and user defaults in a temporary folder.
class AuthFixture : public ServiceClientFixture {
public:
    // Counts startTracking calls, so tests can check that tracking starts only on a sign-in whose
    // tokens were accepted.
    FakeUserActivityController tracking;
    // Held through unique_ptr so a test can destroy the controller while a request is still out.
    std::unique_ptr<AuthController> controller;

    // Replaces any earlier controller. Keychain items and defaults must be set before this call
    // for the constructor to see them.
    AuthController& make() {
        controller = std::make_unique<AuthController>(keychain, account, defaults, session, *configuration);
        return *controller;
    }

    // Runs one sign-in to completion with a fixed password and the fixture's tracker. Held-reply
    // tests call controller->logIn themselves instead, so they can act before the reply is
    // delivered.
    LogInResult logIn(const QString& username = QStringLiteral("ada@example.com")) {
        return QCoro::waitFor(controller->logIn(username, QStringLiteral("secret"), tracking));
    }
};

class TestAuthController : public QObject {
    Q_OBJECT

private slots:
    void startsSignedInOnlyWithStoredToken_data();
    void startsSignedInOnlyWithStoredToken();
    void loadAccessToken();

    void sendsPasswordGrant();
    void signInSuccessStoresTokensAndStartsTracking();
    void signInWithoutRefreshTokenDropsTheOldOne();
    void signInFailures_data();
    void signInFailures();
    void signInSurvivesRefusedKeychain();
    void replyAfterSignOutStoresNothing();
    void replyOfSupersededSignInStoresNothing();
    void replyAfterTheControllerWentStoresNothing();

    void signOutClearsTokens();
    void signOutMarksPendingPreference_data();
    void signOutMarksPendingPreference();
    void signInReconcilesPendingPreference_data();
    void signInReconcilesPendingPreference();

    void accountHash_data();
    void accountHash();
};

// Both rows disagree with the stored flag, so the test shows the flag is rewritten in each
// direction rather than trusted.
void TestAuthController::startsSignedInOnlyWithStoredToken_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("loggedInBefore");

    QTest::newRow("token, flag was false") << true << false;
    QTest::newRow("no token, flag was true") << false << true;
}

// At construction, loggedIn() and the persisted loggedIn default both follow whether an access
// token is in the keychain, whatever the flag said before.
void TestAuthController::startsSignedInOnlyWithStoredToken() {
    QFETCH(bool, stored);
    QFETCH(bool, loggedInBefore);
    AuthFixture fixture;
    fixture.defaults.setBool(QStringLiteral("loggedIn"), loggedInBefore);
    if (stored)
        fixture.keychain->setItem(accessItem, "stored");

    AuthController& controller = fixture.make();

    QCOMPARE(controller.loggedIn(), stored);
    QCOMPARE(fixture.defaults.boolValue(QStringLiteral("loggedIn")), stored);
}

// Empties the keychain after construction, so any later success must come from the token cached by
// the constructor.
void TestAuthController::loadAccessToken() {
    AuthFixture fixture;
    fixture.keychain->setItem(accessItem, "stored");
    AuthController& controller = fixture.make();
    fixture.keychain->items.clear();
    const int reads = fixture.keychain->reads;

    // With false, the cached token is returned and the keychain read count stays the same.
    QVERIFY(controller.loadAccessToken(false, *fixture.keychain));
    QCOMPARE(fixture.keychain->reads, reads);
    QCOMPARE(controller.accessToken(), QStringLiteral("stored"));

    // With true, the keychain is read again; the item is gone, so the call fails and the cached
    // token is cleared as well.
    QVERIFY(!controller.loadAccessToken(true, *fixture.keychain));
    QCOMPARE(controller.accessToken(), std::nullopt);
}

// Pins the exact token request: one uploadTask POST to the token endpoint with a 60-second
// timeout, JSON headers only, and the shared cross-host redirect guard as delegate.
void TestAuthController::sendsPasswordGrant() {
    AuthFixture fixture;
    fixture.make();
    fixture.session->enqueue(FakeURLSession::http(200, tokenReply("access")));

    fixture.logIn();

    QCOMPARE(fixture.session->sent.size(), std::size_t(1));
    const FakeURLSession::Sent& sent = fixture.session->sent.front();
    QCOMPARE(sent.call, "uploadTask");
    QCOMPARE(sent.request.url, QUrl(QStringLiteral("https://tarnwell.test/oauth/token")));
    QCOMPARE(sent.request.httpMethod, QStringLiteral("POST"));
    QCOMPARE(sent.request.timeoutSeconds, 60);
    const decltype(sent.request.headers) headers = {{"Content-Type", "application/json"},
                                                    {"Accept", "application/json"}};
    QCOMPARE(sent.request.headers, headers);
    QCOMPARE(sent.delegate, CrossHostRedirectGuard::shared());
    // Compared byte for byte, so field order and spacing in the JSON body matter as well as the
    // values.
    QCOMPARE(*sent.body, QByteArray(R"({"email":"ada@example.com","password":"secret","client_id":"tarnwell-desktop",)"
                                    R"("client_secret":"fake-service-secret","grant_type":"password"})"));
}

// A 200 grant with both tokens returns the success message, stores both tokens in the keychain,
// caches them in the controller and starts tracking once.
void TestAuthController::signInSuccessStoresTokensAndStartsTracking() {
    AuthFixture fixture;
    AuthController& controller = fixture.make();
    fixture.session->enqueue(FakeURLSession::http(200, tokenReply("access", "refresh")));

    const LogInResult result = fixture.logIn();

    QCOMPARE(std::get<QString>(result), QStringLiteral("Successfully logged in"));
    QCOMPARE(fixture.keychain->item(accessItem), QByteArray("access"));
    QCOMPARE(fixture.keychain->item(refreshItem), QByteArray("refresh"));
    QCOMPARE(controller.accessToken(), QStringLiteral("access"));
    QCOMPARE(controller.cachedRefreshToken(), QByteArray("refresh"));
    QCOMPARE(fixture.tracking.startTrackingCalls, 1);
    // The sign-in screen sets the flag afterwards.
    QVERIFY(!controller.loggedIn());
}

// The first sign-in stores a refresh token. The second reply carries none, and that token must not
// carry over to the new account, either in the keychain or in the cache.
void TestAuthController::signInWithoutRefreshTokenDropsTheOldOne() {
    AuthFixture fixture;
    AuthController& controller = fixture.make();
    fixture.session->enqueue(FakeURLSession::http(200, tokenReply("first", "earlier account's")));
    fixture.session->enqueue(FakeURLSession::http(200, tokenReply("second")));

    fixture.logIn(QStringLiteral("first@example.com"));
    const LogInResult result = fixture.logIn(QStringLiteral("second@example.com"));

    QVERIFY(std::holds_alternative<QString>(result));
    QCOMPARE(controller.accessToken(), QStringLiteral("second"));
    QCOMPARE(fixture.keychain->item(refreshItem), std::nullopt);
    QCOMPARE(controller.cachedRefreshToken(), std::nullopt);
}

// Maps each scripted reply to the expected error case. 401 is matched before the general 4xx
// branch even with a valid body. 400 alone means bad credentials, and any other 4xx is
// requestRejected. 3xx is a redirect, while 199 (even with a valid body) and 5xx count as server
// unavailable. A 200 with no body is noResponseToken, and a body with an empty or missing
// access_token, or no expires_in, is decodeTokenError.
void TestAuthController::signInFailures_data() {
    QTest::addColumn<URLSessionResult>("reply");
    QTest::addColumn<AuthenticationError::Case>("expected");

    const QByteArray valid = tokenReply("access", "refresh");
    QTest::newRow("transport") << FakeURLSession::transportFailure() << AuthenticationError::networkConnectionFailure;
    QTest::newRow("401 before the 4xx range")
        << FakeURLSession::http(401, valid) << AuthenticationError::tokenAuthenticationIssue;
    QTest::newRow("400") << FakeURLSession::http(400) << AuthenticationError::invalidLoginDetails;
    QTest::newRow("404") << FakeURLSession::http(404) << AuthenticationError::requestRejected;
    QTest::newRow("499") << FakeURLSession::http(499) << AuthenticationError::requestRejected;
    QTest::newRow("302") << FakeURLSession::http(302) << AuthenticationError::unexpectedRedirect;
    QTest::newRow("199") << FakeURLSession::http(199, valid) << AuthenticationError::serverUnavailable;
    QTest::newRow("500") << FakeURLSession::http(500) << AuthenticationError::serverUnavailable;
    QTest::newRow("503") << FakeURLSession::http(503) << AuthenticationError::serverUnavailable;
    QTest::newRow("200, empty body") << FakeURLSession::http(200) << AuthenticationError::noResponseToken;
    QTest::newRow("200, empty access token")
        << FakeURLSession::http(200, tokenReply("", "refresh")) << AuthenticationError::decodeTokenError;
    QTest::newRow("200, no access token")
        << FakeURLSession::http(200, R"({"refresh_token":"r","created_at":1,"expires_in":2})")
        << AuthenticationError::decodeTokenError;
    QTest::newRow("200, no expires_in") << FakeURLSession::http(200, R"({"access_token":"a","created_at":1})")
                                        << AuthenticationError::decodeTokenError;
}

// An access token stored before construction stands in for an existing session. After every
// failure it is still the controller's token and tracking never started, so a failed sign-in
// leaves that session alone.
void TestAuthController::signInFailures() {
    QFETCH(URLSessionResult, reply);
    QFETCH(AuthenticationError::Case, expected);
    AuthFixture fixture;
    fixture.keychain->setItem(accessItem, "earlier");
    AuthController& controller = fixture.make();
    fixture.session->enqueue(reply);

    QCOMPARE(authenticationFailure(fixture.logIn()), expected);
    QCOMPARE(controller.accessToken(), QStringLiteral("earlier"));
    QCOMPARE(fixture.tracking.startTrackingCalls, 0);
}

// The keychain refuses every save, yet the sign-in still succeeds and both tokens stay usable from
// the controller's in-memory cache.
void TestAuthController::signInSurvivesRefusedKeychain() {
    AuthFixture fixture;
    AuthController& controller = fixture.make();
    fixture.keychain->refusesSaves = true;
    // Not an HTTP reply, but a token reply: still a sign-in.
    fixture.session->enqueue({.data = tokenReply("access", "refresh"), .response = URLResponse{}, .error = {}});

    QVERIFY(std::holds_alternative<QString>(fixture.logIn()));
    QCOMPARE(controller.accessToken(), QStringLiteral("access"));
    QCOMPARE(controller.cachedRefreshToken(), QByteArray("refresh"));
}

// logOut runs while the grant request is out. When the 200 reply then arrives, the sign-in reports
// networkConnectionFailure, stores no token and starts no tracking.
void TestAuthController::replyAfterSignOutStoresNothing() {
    AuthFixture fixture;
    AuthController& controller = fixture.make();
    fixture.session->holdsReplies = true;
    fixture.session->enqueue(FakeURLSession::http(200, tokenReply("access", "refresh")));

    // Started directly rather than through fixture.logIn so the coroutine stays suspended on the
    // held reply.
    auto signIn = controller.logIn(QStringLiteral("ada@example.com"), QStringLiteral("secret"), fixture.tracking);
    controller.logOut();
    fixture.session->completeNext();
    const LogInResult result = QCoro::waitFor(signIn);

    QCOMPARE(authenticationFailure(result), AuthenticationError::networkConnectionFailure);
    QCOMPARE(controller.accessToken(), std::nullopt);
    QVERIFY(fixture.keychain->items.isEmpty());
    QCOMPARE(fixture.tracking.startTrackingCalls, 0);
}

// The controller dropped while a sign-in's request is out: the late reply ends there, like a cancelled request.
void TestAuthController::replyAfterTheControllerWentStoresNothing() {
    AuthFixture fixture;
    fixture.session->holdsReplies = true;
    fixture.session->enqueue(FakeURLSession::http(200, tokenReply("access", "refresh")));

    auto signIn = fixture.make().logIn(QStringLiteral("ada@example.com"), QStringLiteral("secret"), fixture.tracking);
    // The controller is destroyed before the reply is delivered. The pending sign-in must still
    // finish rather than touch the dead controller.
    fixture.controller.reset();
    fixture.session->completeNext();

    QCOMPARE(authenticationFailure(QCoro::waitFor(signIn)), AuthenticationError::networkConnectionFailure);
    QVERIFY(fixture.keychain->items.isEmpty());
    QCOMPARE(fixture.tracking.startTrackingCalls, 0);
}

// Two sign-ins overlap, and their replies arrive in request order. Only the later one may store
// tokens or start tracking, even though the earlier reply is also a 200.
void TestAuthController::replyOfSupersededSignInStoresNothing() {
    AuthFixture fixture;
    AuthController& controller = fixture.make();
    fixture.session->holdsReplies = true;
    fixture.session->enqueue(FakeURLSession::http(200, tokenReply("older", "older refresh")));
    fixture.session->enqueue(FakeURLSession::http(200, tokenReply("newer", "newer refresh")));

    auto older = controller.logIn(QStringLiteral("old@example.com"), QStringLiteral("a"), fixture.tracking);
    auto newer = controller.logIn(QStringLiteral("new@example.com"), QStringLiteral("b"), fixture.tracking);
    fixture.session->completeNext();
    fixture.session->completeNext();

    // The superseded sign-in reports a failure, not a success, so its caller cannot treat the
    // older account as signed in.
    QVERIFY(authenticationFailure(QCoro::waitFor(older)));
    QVERIFY(std::holds_alternative<QString>(QCoro::waitFor(newer)));
    QCOMPARE(controller.accessToken(), QStringLiteral("newer"));
    QCOMPARE(fixture.keychain->item(refreshItem), QByteArray("newer refresh"));
    QCOMPARE(fixture.tracking.startTrackingCalls, 1);
}

// With both tokens stored, logOut clears both keychain items, the cached access token and the
// loggedIn state.
void TestAuthController::signOutClearsTokens() {
    AuthFixture fixture;
    fixture.keychain->setItem(accessItem, "access");
    fixture.keychain->setItem(refreshItem, "refresh");
    AuthController& controller = fixture.make();

    controller.logOut();

    QVERIFY(!controller.loggedIn());
    QVERIFY(fixture.keychain->items.isEmpty());
    QCOMPARE(controller.accessToken(), std::nullopt);
}

// Columns: whether both preferences are still unsynced, the stored UserName if any, an owner
// marker already present, the marker expected afterwards, and whether the values and unsynced
// flags survive sign-out.
void TestAuthController::signOutMarksPendingPreference_data() {
    QTest::addColumn<bool>("unsynced");
    QTest::addColumn<std::optional<QString>>("userName");
    QTest::addColumn<std::optional<QString>>("markerBefore");
    QTest::addColumn<std::optional<QString>>("expectedMarker");
    QTest::addColumn<bool>("keepsValue");

    const QString ada = AuthController::accountHash(QStringLiteral("ada@example.com"));
    const QString earlier = QStringLiteral("earlier owner");
    // Traced: both groups unsynced and UserName present, so sign-out keeps values and flags and
    // writes accountHash of the user name as each group's owner marker.
    QTest::newRow("pending, named user: marked") << true << std::optional(QStringLiteral("ada@example.com"))
                                                 << std::optional<QString>() << std::optional(ada) << true;
    // A marker already present is left as is, not overwritten with the current user's hash.
    QTest::newRow("already marked: owner kept") << true << std::optional(QStringLiteral("ada@example.com"))
                                                << std::optional(earlier) << std::optional(earlier) << true;
    QTest::newRow("synced: dropped") << false << std::optional(QStringLiteral("ada@example.com"))
                                     << std::optional<QString>() << std::optional<QString>() << false;
    // Without a usable user name there is no owner to record, so pending values are removed as
    // though already synced.
    QTest::newRow("pending, no user name: dropped")
        << true << std::optional<QString>() << std::optional<QString>() << std::optional<QString>() << false;
    QTest::newRow("pending, empty user name: dropped")
        << true << std::optional(QString()) << std::optional<QString>() << std::optional<QString>() << false;
}

// Sign-out either hands pending preferences to the signed-out account via a marker or removes
// them. UserName itself is left untouched either way.
void TestAuthController::signOutMarksPendingPreference() {
    QFETCH(bool, unsynced);
    QFETCH(std::optional<QString>, userName);
    QFETCH(std::optional<QString>, markerBefore);
    QFETCH(std::optional<QString>, expectedMarker);
    QFETCH(bool, keepsValue);
    AuthFixture fixture;
    AuthController& controller = fixture.make();
    // Both groups are set up alike and must come out alike.
    fixture.defaults.setBool(QLatin1String(privacyKeys::shareUnlistedTime), true);
    fixture.defaults.setBool(QLatin1String(privacyKeys::shareUnlistedTimeUnsynced), unsynced);
    fixture.defaults.setString(QLatin1String(privacyKeys::sensitiveCategoryOptIns), QStringLiteral("health"));
    fixture.defaults.setBool(QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsynced), unsynced);
    if (userName)
        fixture.defaults.setString(QStringLiteral("UserName"), *userName);
    if (markerBefore) {
        fixture.defaults.setString(QLatin1String(privacyKeys::shareUnlistedTimeUnsyncedAccount), *markerBefore);
        fixture.defaults.setString(QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsyncedAccount), *markerBefore);
    }

    controller.logOut();

    QCOMPARE(fixture.defaults.string(QLatin1String(privacyKeys::shareUnlistedTimeUnsyncedAccount)), expectedMarker);
    QCOMPARE(fixture.defaults.string(QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsyncedAccount)),
             expectedMarker);
    QCOMPARE(fixture.defaults.contains(QLatin1String(privacyKeys::shareUnlistedTime)), keepsValue);
    QCOMPARE(fixture.defaults.contains(QLatin1String(privacyKeys::shareUnlistedTimeUnsynced)), keepsValue);
    QCOMPARE(fixture.defaults.contains(QLatin1String(privacyKeys::sensitiveCategoryOptIns)), keepsValue);
    QCOMPARE(fixture.defaults.contains(QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsynced)), keepsValue);
    QVERIFY(fixture.defaults.contains(QStringLiteral("UserName")) == userName.has_value());
}

// Columns: the owner marker left by an earlier sign-out, the name used to sign in, and whether the
// pending values and flags should survive.
void TestAuthController::signInReconcilesPendingPreference_data() {
    QTest::addColumn<std::optional<QString>>("marker");
    QTest::addColumn<QString>("signingIn");
    QTest::addColumn<bool>("keepsPending");

    const QString ada = AuthController::accountHash(QStringLiteral("ada@example.com"));
    // Surrounding whitespace and letter case are ignored when matching the marker, so this name
    // counts as the marked account.
    QTest::newRow("same account, other case and spaces")
        << std::optional(ada) << QStringLiteral("  Ada@Example.COM\n") << true;
    QTest::newRow("another account") << std::optional(ada) << QStringLiteral("bob@example.com") << false;
    QTest::newRow("no marker") << std::optional<QString>() << QStringLiteral("ada@example.com") << false;
}

// After a successful sign-in, pending values are kept only for the account named by the marker.
// Markers are removed in every row, so each sign-in settles ownership once.
void TestAuthController::signInReconcilesPendingPreference() {
    QFETCH(std::optional<QString>, marker);
    QFETCH(QString, signingIn);
    QFETCH(bool, keepsPending);
    AuthFixture fixture;
    fixture.make();
    fixture.defaults.setBool(QLatin1String(privacyKeys::shareUnlistedTime), true);
    fixture.defaults.setBool(QLatin1String(privacyKeys::shareUnlistedTimeUnsynced), true);
    fixture.defaults.setString(QLatin1String(privacyKeys::sensitiveCategoryOptIns), QStringLiteral("health"));
    fixture.defaults.setBool(QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsynced), true);
    if (marker) {
        fixture.defaults.setString(QLatin1String(privacyKeys::shareUnlistedTimeUnsyncedAccount), *marker);
        fixture.defaults.setString(QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsyncedAccount), *marker);
    }
    fixture.session->enqueue(FakeURLSession::http(200, tokenReply("access", "refresh")));

    QVERIFY(std::holds_alternative<QString>(fixture.logIn(signingIn)));

    for (const char* key : {privacyKeys::shareUnlistedTime, privacyKeys::shareUnlistedTimeUnsynced,
                            privacyKeys::sensitiveCategoryOptIns, privacyKeys::sensitiveCategoryOptInsUnsynced})
        QVERIFY2(fixture.defaults.contains(QLatin1String(key)) == keepsPending, key);
    QVERIFY(!fixture.defaults.contains(QLatin1String(privacyKeys::shareUnlistedTimeUnsyncedAccount)));
    QVERIFY(!fixture.defaults.contains(QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsyncedAccount)));
}

// accountHash yields the lowercase hex SHA-256 of the name after trimming and lower-casing.
void TestAuthController::accountHash_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // printf %s ada@example.com | sha256sum
    const QString ada = QStringLiteral("b5fc85e55755f9e0d030a10ab4429b6b2944855f9a0d60077fe832becbc41d72");
    QTest::newRow("plain") << QStringLiteral("ada@example.com") << ada;
    // An empty name is hashed like any other, not rejected.
    QTest::newRow("empty: digest of zero bytes")
        << QString() << QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The leading em space shows trimming covers Unicode whitespace, not only ASCII blanks.
    QTest::newRow("trimmed and lower-cased") << QStringLiteral(u"\u2003 ADA@example.com\t\n") << ada;
}

void TestAuthController::accountHash() {
    QFETCH(QString, name);
    QFETCH(QString, expected);

    QCOMPARE(AuthController::accountHash(name), expected);
}

// Creates a QCoreApplication without a GUI, giving QCoro::waitFor an event loop to run the sign-in
// coroutines on.
QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_authcontroller.moc"
