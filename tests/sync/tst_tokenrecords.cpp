/*
 * Checks the exact JSON bytes that AuthRequest and RefreshRequest encode, and what
 * AuthToken::decode reads from a token reply or rejects. Each *_data slot declares columns and
 * adds named rows, and QtTest runs the matching slot once per row, with QFETCH pulling that row's
 * values. Request rows compare raw bytes, so key order, escaping and the null-versus-absent choice
 * all matter.
 */
#include "sync/DecodingError.h"
#include "sync/auth/AuthRequest.h"
#include "sync/auth/AuthToken.h"
#include "sync/auth/RefreshRequest.h"

#include <QTest>

using namespace tarnwell;

class TestTokenRecords : public QObject {
    Q_OBJECT

private slots:
    void authRequest_data();
    void authRequest();
    void refreshRequest_data();
    void refreshRequest();
    void authToken_data();
    void authToken();
    void undecodableAuthToken_data();
    void undecodableAuthToken();
};

void TestTokenRecords::authRequest_data() {
    QTest::addColumn<std::optional<QString>>("username");
    QTest::addColumn<std::optional<QString>>("password");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("filled") << std::optional(QStringLiteral(u"z\u00e9@example.com"))
                            << std::optional(QStringLiteral("p\"w"))
                            << QByteArray(
                                   "{\"email\":\"z\xc3\xa9@example.com\",\"password\":\"p\\\"w\",\"client_id\":\"id\","
                                   "\"client_secret\":\"secret\",\"grant_type\":\"password\"}");
    // An empty username or password must still produce its key, with the value null.
    QTest::newRow("nothing entered: nulls, never left out")
        << std::optional<QString>() << std::optional<QString>()
        << QByteArray(R"({"email":null,"password":null,"client_id":"id","client_secret":"secret",)"
                      R"("grant_type":"password"})");
}

void TestTokenRecords::authRequest() {
    QFETCH(std::optional<QString>, username);
    QFETCH(std::optional<QString>, password);
    QFETCH(QByteArray, expected);

    // Designated initializers must follow the field declaration order, so this order is fixed by
    // the struct.
    const AuthRequest request{.username = username,
                              .password = password,
                              .clientId = QStringLiteral("id"),
                              .clientSecret = QStringLiteral("secret")};
    QCOMPARE(request.encode(), expected);
}

void TestTokenRecords::refreshRequest_data() {
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<QByteArray>("expected");

    // The refresh_token key comes first in the encoded text, even though clientId is set first in
    // the initializer, so the key order is set by encode and not by the field order.
    QTest::newRow("token") << std::optional(QStringLiteral("r1"))
                           << QByteArray(R"({"refresh_token":"r1","client_id":"id","client_secret":"secret",)"
                                         R"("grant_type":"refresh_token"})");
    QTest::newRow("no token: null, first")
        << std::optional<QString>()
        << QByteArray(
               R"({"refresh_token":null,"client_id":"id","client_secret":"secret","grant_type":"refresh_token"})");
}

void TestTokenRecords::refreshRequest() {
    QFETCH(std::optional<QString>, token);
    QFETCH(QByteArray, expected);

    const RefreshRequest request{
        .clientId = QStringLiteral("id"), .clientSecret = QStringLiteral("secret"), .refreshToken = token};
    QCOMPARE(request.encode(), expected);
}

void TestTokenRecords::authToken_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<QString>>("accessToken");
    QTest::addColumn<std::optional<QString>>("refreshToken");

    // Keys that AuthToken does not read, such as token_type, are ignored. A null or absent token
    // decodes to an empty optional rather than failing.
    QTest::newRow("both tokens, extra keys")
        << QByteArray(R"({"access_token":"a","token_type":"Bearer","refresh_token":"r","created_at":1,"expires_in":2})")
        << std::optional(QStringLiteral("a")) << std::optional(QStringLiteral("r"));
    QTest::newRow("null refresh token")
        << QByteArray(R"({"access_token":"a","refresh_token":null,"created_at":1,"expires_in":2})")
        << std::optional(QStringLiteral("a")) << std::optional<QString>();
    QTest::newRow("no access token") << QByteArray(R"({"refresh_token":"r","created_at":1,"expires_in":2})")
                                     << std::optional<QString>() << std::optional(QStringLiteral("r"));
}

void TestTokenRecords::authToken() {
    QFETCH(QByteArray, json);
    QFETCH(std::optional<QString>, accessToken);
    QFETCH(std::optional<QString>, refreshToken);

    const AuthToken token = AuthToken::decode(json);
    QCOMPARE(token.accessToken, accessToken);
    QCOMPARE(token.refreshToken, refreshToken);
    // Every row carries created_at 1 and expires_in 2, so these two checks are shared by all rows.
    QCOMPARE(token.createdAt, 1);
    QCOMPARE(token.expiresIn, 2);
}

// created_at and expires_in are required numbers: absent, null or string values fail. A token of
// the wrong type fails instead of being dropped, and empty input is not valid JSON.
void TestTokenRecords::undecodableAuthToken_data() {
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("no expires_in") << QByteArray(R"({"access_token":"a","created_at":1})");
    QTest::newRow("null created_at") << QByteArray(R"({"access_token":"a","created_at":null,"expires_in":2})");
    QTest::newRow("access token a number") << QByteArray(R"({"access_token":5,"created_at":1,"expires_in":2})");
    QTest::newRow("expires_in a string") << QByteArray(R"({"access_token":"a","created_at":1,"expires_in":"2"})");
    QTest::newRow("empty") << QByteArray();
}

void TestTokenRecords::undecodableAuthToken() {
    QFETCH(QByteArray, json);

    QVERIFY_THROWS_EXCEPTION(DecodingError, AuthToken::decode(json));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTokenRecords)
#include "tst_tokenrecords.moc"
