/*
 * Exercises the fake service binary from the outside by starting it as a separate process and
 * sending it real HTTP requests through a QNetworkAccessManager. Small builders at file scope
 * assemble each request as the client writes it, down to member order in JSON bodies and exact
 * header sets. Each test then compares the reply status with the violations the service logged.
 * `init` starts a fresh service and signs in before every test, storing the access token that
 * `exchange` puts in place of "<token>" in headers. Several tests start their own service with
 * options, checking how it starts, refuses to start, keeps state and prints lines.
 */
#include "tests/support/FakeServiceProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell::testing;

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// One request as it goes on the wire. "<token>" in a header value stands for the access token of the test's sign-in.
struct Sent {
    // Sent as given, with any verb, so tests can use methods the service does not expect.
    QByteArray method;
    // Path plus any query string, relative to the service's URL.
    QString target;
    // A list rather than a map, so the order and any repeats of headers reach the wire as written.
    Headers headers;
    // Empty means the request goes without a body.
    QByteArray body;
};

// Header sets are built by combining these pairs, so leaving one out of a row is how a test makes
// a request lack it.
const std::pair<QByteArray, QByteArray> json{"Content-Type", "application/json"};
// The "<token>" part is swapped in `exchange` for `accessToken_`, so rows can be built before any
// sign-in.
const std::pair<QByteArray, QByteArray> bearer{"Authorization", "Bearer <token>"};
// The fixed headers of the client's anonymous session.
const Headers anonymous = {{"User-Agent", "Tarnwell"}, {"Accept-Language", "en"}};

// Member order matters: a row below refuses the same members in another order. `grant_type` is
// last, which is why `.replace(R"("password"})", …)` alters only its value.
const QByteArray signIn = R"({"email":"demo@tarnwell.test","password":"tarnwell-demo","client_id":"tarnwell-desktop",)"
                          R"("client_secret":"fake-service-secret","grant_type":"password"})";
// Its "spent" value is a marker that `refreshWith` in the restart test replaces with a real
// refresh token.
const QByteArray refresh =
    R"({"refresh_token":"spent","client_id":"tarnwell-desktop","client_secret":"fake-service-secret",)"
    R"("grant_type":"refresh_token"})";

// A one-minute span in the "yyyy-MM-dd HH:mm:ss" form the service requires, with no zone.
const QByteArray times = R"("start_time":"2024-01-15 10:00:00","end_time":"2024-01-15 10:01:00")";
// Both names masked together; masking only one of them is refused as its own violation.
const QByteArray maskedApp = R"("desktop_app_attributes":{"app_name":"Unlisted apps","app_identifier":"unlisted.app"})";
const QByteArray chrome =
    R"("desktop_app_attributes":{"app_name":"Google Chrome","app_identifier":"com.google.Chrome"})";

QByteArray desktopApp(const QByteArray& name, const QByteArray& identifier) {
    return R"("desktop_app_attributes":{"app_name":")" + name + R"(","app_identifier":")" + identifier + R"("})";
}

// An application session as the client writes it, with its id's last digit, its application and its web sessions.
QByteArray appSession(char id, const QByteArray& app, const QByteArray& webSessions = {},
                      const QByteArray& dates = times) {
    // Members come in the order dates, web sessions, id, application; a row refuses a session
    // whose members come in another order. The id differs between sessions only in its last
    // character, so '1' and '2' give two distinct ids.
    return "{" + dates + R"(,"web_sessions_attributes":[)" + webSessions +
           R"(],"id":"0b5c9a6e-1f3e-4d7a-9a51-5d8c2b7e0f1)" + id + R"(",)" + app + "}";
}

QByteArray webSession(char id, const QByteArray& domain) {
    // Uses its own id prefix, so a web session with digit '1' never shares an id with an
    // application session with digit '1'.
    return R"({"id":"7c1d2e3f-4a5b-4c6d-8e7f-90a1b2c3d4e)" + QByteArray(1, id) + R"(",)" + times +
           R"(,"web_domain_attributes":{"domain":")" + domain + R"("}})";
}

// `player` is an application object such as `desktopApp(...)` or `maskedApp`, placed after the
// times.
QByteArray musicSession(char id, const QByteArray& player) {
    return R"({"id":"5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b)" + QByteArray(1, id) + R"(",)" + times + "," + player + "}";
}

// `timezone_offset` comes before `user_activities`, the order the service demands; `membersAfter`
// must begin with a comma, e.g. R"(,"music_sessions":[...])".
QByteArray uploadBody(const QByteArray& sessions, const QByteArray& membersAfter = {}) {
    return R"({"timezone_offset":3600,"user_activities":[)" + sessions + "]" + membersAfter + "}";
}

// `seconds` is spliced in as raw JSON text, so rows can send values like "600.5" that no integer
// parameter could carry.
QByteArray report(const QByteArray& kind, const QByteArray& name, const QByteArray& seconds) {
    return R"({"app_or_domain":")" + kind + R"(","name":")" + name + R"(","seconds":)" + seconds + "}";
}

// Each builder defaults to the headers the client sends on that endpoint; passing another list is
// how a row removes or adds one.
Sent token(const QByteArray& body, const Headers& headers = {json}) {
    return {"POST", QStringLiteral("/oauth/token"), headers, body};
}
Sent upload(const QByteArray& body, const Headers& headers = {json, bearer}) {
    return {"POST", QStringLiteral("/api/v1/user_activities"), headers, body};
}
Sent summary(const QString& query, const Headers& headers = {bearer}) {
    return {"GET", QStringLiteral("/api/v1/user_activities/summary") + query, headers, {}};
}
// The category list goes out with only the anonymous headers, with no token or cookie, as rows
// below check.
Sent categoryList(const Headers& headers = anonymous) {
    return {"GET", QStringLiteral("/api/v1/approved_list"), headers, {}};
}
// Also anonymous, plus the JSON content type because it carries a body.
Sent unlistedReport(const QByteArray& body, const Headers& headers = anonymous + Headers{json}) {
    return {"POST", QStringLiteral("/api/v1/unlisted_totals"), headers, body};
}

} // namespace

// Needed so `Sent` can serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Sent)

// tools/fake-service's checks of what the client sends: every malformed request is answered 400 with its violation
// logged for the test to fail on, while the forms the client really sends are answered as the service answers them.
class FakeServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so each one starts with its own fresh service and a valid
    // `accessToken_`.
    void init();
    // Destroying the process ends the service; as `untakenViolationFailsTheRunningTest` shows,
    // that is also when violations nobody took fail the test.
    void cleanup();

    // Rows pair a request that breaks one rule with a fragment of the violation text the service
    // must log for it.
    void malformedRequestIsRefusedAndLogged_data();
    void malformedRequestIsRefusedAndLogged();
    // Rows pair a request the client really sends with the status the service gives it.
    void wellFormedRequestIsAccepted_data();
    void wellFormedRequestIsAccepted();
    void scriptedReplyStillAnswersButTheViolationIsLogged();
    void untakenViolationFailsTheRunningTest();
    void replyIsSentUncompressed_data();
    void replyIsSentUncompressed();

    // The tests from here on start their own services with options or run the binary directly, to
    // check start-up, state and output.
    void tokensOutliveARestartWithTheirStateFile();
    void unusableStateFileIsRefused_data();
    void unusableStateFileIsRefused();
    void statePathWhereNoFileCanBeKeptIsRefused_data();
    void statePathWhereNoFileCanBeKeptIsRefused();
    void usageGoesWhereItWasAskedFor_data();
    void usageGoesWhereItWasAskedFor();
    void portInUseIsRefused();
    void answeredRequestIsPrintedAsOneLine_data();
    void answeredRequestIsPrintedAsOneLine();

private:
    // The status of the reply, 0 when none came, and its body.
    std::pair<int, QByteArray> exchange(FakeServiceProcess& service, const Sent& sent);
    // Only the status of `exchange`, for tests that ignore the body.
    int send(FakeServiceProcess& service, const Sent& sent);
    // Signs in to `service`; its access token then stands for "<token>". The refresh token, empty when it failed.
    QByteArray signInTo(FakeServiceProcess& service);

    // Held by pointer so `init` and `cleanup` can create and destroy it per test.
    std::unique_ptr<FakeServiceProcess> service_;
    QNetworkAccessManager manager_;
    // Swapped into each "<token>" header by `exchange`; the restart test changes it to send older
    // tokens.
    QByteArray accessToken_;
    // The header names of the last reply `exchange` received.
    QList<QByteArray> lastReplyHeaders_;
};

void FakeServiceTest::init() {
    service_ = std::make_unique<FakeServiceProcess>();
    QVERIFY(service_->isRunning());
    // Fails the test setup at once if the service's sign-in does not answer 200.
    QVERIFY(!signInTo(*service_).isEmpty());
}

void FakeServiceTest::cleanup() {
    service_.reset();
}

QByteArray FakeServiceTest::signInTo(FakeServiceProcess& service) {
    // A status other than 200 leaves `accessToken_` as it was and returns empty, which callers
    // check with `isEmpty`.
    const auto [status, reply] = exchange(service, token(signIn));
    if (status != 200)
        return {};
    const nlohmann::json tokens = nlohmann::json::parse(reply.toStdString());
    // Replaces the token for every later request of this test, including requests to other
    // services.
    accessToken_ = QByteArray::fromStdString(tokens["access_token"]);
    return QByteArray::fromStdString(tokens["refresh_token"]);
}

int FakeServiceTest::send(FakeServiceProcess& service, const Sent& sent) {
    return exchange(service, sent).first;
}

std::pair<int, QByteArray> FakeServiceTest::exchange(FakeServiceProcess& service, const Sent& sent) {
    QNetworkRequest request(service.url(sent.target));
    for (const auto& [name, value] : sent.headers)
        request.setRawHeader(name, QByteArray(value).replace("<token>", accessToken_));
    // An empty body takes the overload without data, so GET requests such as the summary go with
    // no body at all.
    QNetworkReply* reply = sent.body.isEmpty() ? manager_.sendCustomRequest(request, sent.method)
                                               : manager_.sendCustomRequest(request, sent.method, sent.body);
    // Spins a local loop until the reply ends, which makes every call synchronous for the test.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Deletion is only scheduled, so reading the headers, status and body on the next lines is
    // still valid.
    reply->deleteLater();
    lastReplyHeaders_ = reply->rawHeaderList();
    // With no reply the status attribute is invalid and `toInt` gives 0, the value documented for
    // "none came".
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

void FakeServiceTest::malformedRequestIsRefusedAndLogged_data() {
    QTest::addColumn<Sent>("sent");
    QTest::addColumn<QString>("violation");
    // Each row sends exactly one breach; everything else about the request matches what the client
    // writes.
    const auto refused = [](const char* name, const Sent& sent, const char* violation) {
        QTest::newRow(name) << sent << QString::fromUtf8(violation);
    };

    // A valid masked session, reused by rows whose breach lies elsewhere in the body.
    const QByteArray session = appSession('1', maskedApp);
    refused("upload: members out of order", upload(R"({"user_activities":[],"timezone_offset":3600})"),
            "members in the order");
    refused("upload: a member of its own", upload(uploadBody(session, R"(,"device":"Work laptop")")),
            "unexpected member \"device\"");
    refused("upload: two members of one name",
            upload(R"({"timezone_offset":3600,"timezone_offset":0,"user_activities":[]})"), "two members");
    refused("upload: session members out of order",
            upload(uploadBody(R"({"id":"0b5c9a6e-1f3e-4d7a-9a51-5d8c2b7e0f11",)" + times +
                              R"(,"web_sessions_attributes":[],)" + maskedApp + "}")),
            "user_activities[0] has its members in the order");
    refused("upload: unlisted application in clear",
            upload(uploadBody(appSession('1', desktopApp("Editor", "org.example.Editor")))),
            "\"org.example.Editor\" in clear");
    refused("upload: placeholder name beside a real identifier",
            upload(uploadBody(appSession('1', desktopApp("Unlisted apps", "org.example.Editor")))),
            "masks one of the two names");
    refused("upload: unlisted music player in clear",
            upload(uploadBody(session, R"(,"music_sessions":[)" +
                                           musicSession('1', desktopApp("Music", "com.apple.Music")) + "]")),
            "\"com.apple.Music\" in clear");
    refused("upload: sensitive domain in clear without its opt-in",
            upload(uploadBody(appSession('1', chrome, webSession('1', "healthline.com")))),
            "\"healthline.com\" in clear");
    refused("upload: unlisted domain in clear",
            upload(uploadBody(appSession('1', chrome, webSession('1', "example.org")))), "\"example.org\" in clear");
    refused("upload: web sessions of an application that is no browser",
            upload(uploadBody(appSession('1', maskedApp, webSession('1', "unlisted")))),
            "not a supported browser's session");
    refused("upload: empty music sessions", upload(uploadBody(session, R"(,"music_sessions":[])")),
            "\"music_sessions\" is an empty array");
    refused("upload: reserved category opted in",
            upload(uploadBody(session, R"(,"sensitive_category_opt_ins":["hidden"])")), "reserved slug");
    refused("upload: offset with a fraction", upload(R"({"timezone_offset":3600.5,"user_activities":[]})"),
            "\"timezone_offset\" is not an integer");
    refused("upload: offset as text", upload(R"({"timezone_offset":"+01:00","user_activities":[]})"),
            "\"timezone_offset\" is not an integer");
    refused("upload: upper-case id",
            upload(uploadBody(R"({)" + times + R"(,"web_sessions_attributes":[],)" +
                              R"("id":"0B5C9A6E-1F3E-4D7A-9A51-5D8C2B7E0F11",)" + maskedApp + "}")),
            "not a lower-case UUID");
    // The same session text twice gives two sessions with the same id, since the id comes only
    // from the digit.
    refused("upload: one id for two sessions", upload(uploadBody(session + "," + session)),
            "already the id of another session");
    refused("upload: date with a zone",
            upload(uploadBody(appSession('1', maskedApp, {},
                                         R"("start_time":"2024-01-15T10:00:00Z","end_time":"2024-01-15 10:01:00")"))),
            "is not a \"yyyy-MM-dd HH:mm:ss\" time");
    refused("upload: end before start",
            upload(uploadBody(appSession('1', maskedApp, {},
                                         R"("start_time":"2024-01-15 10:00:00","end_time":"2024-01-15 09:59:59")"))),
            "ends before it starts");
    refused("upload: no Content-Type", upload(uploadBody(session), {bearer}), "\"Content-Type\"");
    refused("upload: no token", upload(uploadBody(session), {json}), "\"Authorization\" is missing");

    refused("sign-in: a key left out",
            token(R"({"email":"demo@tarnwell.test","client_id":"tarnwell-desktop",)"
                  R"("client_secret":"fake-service-secret","grant_type":"password"})"),
            "lacks \"password\"");
    refused("sign-in: keys out of order",
            token(R"({"grant_type":"password","email":"demo@tarnwell.test","password":"tarnwell-demo",)"
                  R"("client_id":"tarnwell-desktop","client_secret":"fake-service-secret"})"),
            "members in the order");
    // Replacing the quoted address with 42 makes `email` a JSON number.
    refused("sign-in: user name not a string", token(QByteArray(signIn).replace(R"("demo@tarnwell.test")", "42")),
            "\"email\" is neither");
    // The client writes null for a missing refresh token (see the well-formed rows); leaving the
    // key out is a different form and is refused.
    refused("refresh: missing token left out instead of null",
            token(R"({"client_id":"tarnwell-desktop","client_secret":"fake-service-secret",)"
                  R"("grant_type":"refresh_token"})"),
            "lacks \"refresh_token\"");
    refused("token: unknown grant", token(QByteArray(signIn).replace(R"("password"})", R"("client_credentials"})")),
            "neither \"password\"");
    refused("token: no Content-Type", token(signIn, {}), "\"Content-Type\"");

    // All five forms of a bad query are expected to be reported under a message containing
    // "query".
    refused("summary: no query", summary({}), "query");
    refused("summary: offset with a fraction", summary(QStringLiteral("?timezone_offset=3600.5")), "query");
    refused("summary: offset with a plus sign", summary(QStringLiteral("?timezone_offset=%2B3600")), "query");
    refused("summary: offset twice", summary(QStringLiteral("?timezone_offset=3600&timezone_offset=3600")), "query");
    refused("summary: another item", summary(QStringLiteral("?timezone_offset=3600&zone=Europe/Berlin")), "query");
    refused("summary: no token", summary(QStringLiteral("?timezone_offset=3600"), {}), "\"Authorization\"");
    // The JSON content type belongs to requests with a body; the summary is a GET without one.
    refused("summary: Content-Type without a body", summary(QStringLiteral("?timezone_offset=3600"), {bearer, json}),
            "carries header \"Content-Type\"");

    refused("category list: token", categoryList(anonymous + Headers{bearer}), "\"Authorization\"");
    refused("category list: cookie", categoryList(anonymous + Headers{{"Cookie", "session=42"}}),
            "carries header \"Cookie\"");
    // The tag is unquoted here, while the accepted revalidation row sends it quoted and gets 304.
    refused("category list: entity tag the service never sent",
            categoryList(anonymous + Headers{{"If-None-Match", "demo-list-1"}}), "no entity tag the service sent");
    refused("category list: platform User-Agent",
            categoryList({{"User-Agent", "Mozilla/5.0"}, {"Accept-Language", "en"}}), "\"User-Agent\"");

    // 600 is accepted in a later row while 601 is refused, so values in between buckets fail.
    refused("unlisted report: seconds between buckets", unlistedReport(report("domain", "example.org", "601")),
            "not one of the report buckets");
    refused("unlisted report: fractional seconds", unlistedReport(report("domain", "example.org", "600.5")),
            "not one of the report buckets");
    refused("unlisted report: listed domain", unlistedReport(report("domain", "github.com", "600")), "is listed");
    refused("unlisted report: listed application", unlistedReport(report("app", "com.spotify.client", "600")),
            "is listed");
    // The masked names "unlisted" and "Unlisted apps" are refused here even though the upload
    // accepts them.
    refused("unlisted report: masked domain", unlistedReport(report("domain", "unlisted", "600")),
            "no application or domain");
    refused("unlisted report: masked application", unlistedReport(report("app", "Unlisted apps", "600")),
            "no application or domain");
    refused("unlisted report: unknown kind", unlistedReport(report("site", "example.org", "600")),
            "neither \"app\" nor \"domain\"");
    refused("unlisted report: a member of its own",
            unlistedReport(R"({"app_or_domain":"domain","name":"example.org","seconds":600,"device":"d"})"),
            "unexpected member");
    refused("unlisted report: token",
            unlistedReport(report("domain", "example.org", "600"), anonymous + Headers{json, bearer}),
            "carries header \"Authorization\"");
    refused("unlisted report: cookie",
            unlistedReport(report("domain", "example.org", "600"), anonymous + Headers{json, {"Cookie", "id=7"}}),
            "carries header \"Cookie\"");
    refused("unlisted report: platform User-Agent",
            unlistedReport(report("domain", "example.org", "600"),
                           {{"User-Agent", "Mozilla/5.0"}, {"Accept-Language", "en"}, json}),
            "\"User-Agent\"");
    // Anything other than the fixed "en" of the anonymous session is refused.
    refused("unlisted report: user's language",
            unlistedReport(report("domain", "example.org", "600"),
                           {{"User-Agent", "Tarnwell"}, {"Accept-Language", "de-DE"}, json}),
            "\"Accept-Language\"");
}

void FakeServiceTest::malformedRequestIsRefusedAndLogged() {
    QFETCH(Sent, sent);
    QFETCH(QString, violation);

    // Each malformed row must be answered 400, whatever the endpoint.
    QCOMPARE(send(*service_, sent), 400);

    // Exactly the one breach the row makes: the rest of the request is as the client sends it.
    const QStringList logged = service_->takeViolations();
    QCOMPARE(logged.size(), 1);
    // The query is dropped from the expected prefix: a summary row's log line starts with "GET
    // /api/v1/user_activities/summary: ".
    QVERIFY2(logged[0].startsWith(QString::fromLatin1(sent.method) + " " + sent.target.section('?', 0, 0) + ": "),
             qPrintable(logged[0]));
    // Matched as a fragment, so rows need only name the distinguishing part of the message.
    QVERIFY2(logged[0].contains(violation), qPrintable(logged[0]));
}

void FakeServiceTest::wellFormedRequestIsAccepted_data() {
    QTest::addColumn<Sent>("sent");
    QTest::addColumn<int>("status");

    // Only the sign-in and the accepted uploads, summaries, list and reports succeed; rows
    // expecting 400 are refusals of the grant, not of the request's form.
    QTest::newRow("sign-in") << token(signIn) << 200;
    // Without a user name and password the client writes nulls; the service refuses the grant, not the form.
    QTest::newRow("sign-in with nulls")
        << token(QByteArray(signIn).replace(R"("demo@tarnwell.test")", "null").replace(R"("tarnwell-demo")", "null"))
        << 400;
    // A well-formed refresh with a token the service never issued gets 400, but no violation.
    QTest::newRow("refresh with a spent token") << token(refresh) << 400;
    QTest::newRow("refresh without a token") << token(QByteArray(refresh).replace(R"("spent")", "null")) << 400;
    // A negative offset and an empty sessions array are both accepted.
    QTest::newRow("upload of no sessions west of UTC")
        << upload(R"({"timezone_offset":-18000,"user_activities":[]})") << 200;
    QTest::newRow("upload of every kind of session")
        << upload(uploadBody(appSession('1', maskedApp) + "," +
                                 appSession('2', desktopApp("Visual Studio Code", "com.microsoft.VSCode")) + "," +
                                 appSession('3', chrome,
                                            webSession('1', "github.com") + "," + webSession('2', "unlisted") + "," +
                                                webSession('3', "healthline.com")),
                             R"(,"music_sessions":[)" + musicSession('1', desktopApp("Spotify", "com.spotify.client")) +
                                 "," + musicSession('2', maskedApp) +
                                 R"(],"share_unlisted_time":false,"sensitive_category_opt_ins":["health"])"))
        << 200;
    // The demo list names what a newcomer runs on a Debian desktop, by the ids the client reports, and the hosts of
    // the browser tests' local pages.
    QTest::newRow("upload of a desktop's common applications in clear")
        << upload(uploadBody(appSession('1', desktopApp("Terminal", "org.gnome.Terminal")) + "," +
                             appSession('2', desktopApp("Foot", "foot")) + "," +
                             appSession('3', desktopApp("Text Editor", "org.gnome.TextEditor")) + "," +
                             appSession('4', desktopApp("Chromium", "chromium")) + "," +
                             appSession('5', desktopApp("Firefox ESR", "firefox-esr")) + "," +
                             appSession('6', desktopApp("Files", "org.gnome.Nautilus"))))
        << 200;
    // Both a host name and an IP literal go in clear without being refused.
    QTest::newRow("upload of the local test pages' hosts in clear")
        << upload(
               uploadBody(appSession('1', chrome, webSession('1', "localhost") + "," + webSession('2', "127.0.0.1"))))
        << 200;
    // A session whose end equals its start is accepted; only an end before the start is refused.
    QTest::newRow("upload of an open session ending as it starts")
        << upload(uploadBody(appSession('1', maskedApp, {},
                                        R"("start_time":"2024-01-15 10:00:00","end_time":"2024-01-15 10:00:00")")))
        << 200;
    QTest::newRow("summary east of UTC") << summary(QStringLiteral("?timezone_offset=3600")) << 200;
    QTest::newRow("summary west of UTC") << summary(QStringLiteral("?timezone_offset=-18000")) << 200;
    QTest::newRow("summary at UTC") << summary(QStringLiteral("?timezone_offset=0")) << 200;
    QTest::newRow("category list") << categoryList() << 200;
    // Quoted tag, as an HTTP entity tag is sent, which yields 304 Not Modified.
    QTest::newRow("category list revalidated")
        << categoryList(anonymous + Headers{{"If-None-Match", R"("demo-list-1")"}}) << 304;
    QTest::newRow("unlisted domain reported") << unlistedReport(report("domain", "example.org", "600")) << 201;
    // Members in an order unlike `report`'s are accepted here, so this endpoint does not check
    // member order the way uploads and sign-ins do.
    QTest::newRow("unlisted application reported")
        << unlistedReport(R"({"seconds":144000,"name":"org.example.Editor","app_or_domain":"app"})") << 201;
}

void FakeServiceTest::wellFormedRequestIsAccepted() {
    QFETCH(Sent, sent);
    QFETCH(int, status);

    QCOMPARE(send(*service_, sent), status);

    // Both checks that nothing was logged and empties the log, so cleanup sees no violations.
    QCOMPARE(service_->takeViolations(), QStringList());
}

void FakeServiceTest::scriptedReplyStillAnswersButTheViolationIsLogged() {
    // Makes the service answer this path with 503 regardless of the request's form.
    service_->scriptReply({{"path", "/api/v1/user_activities"}, {"status", 503}});

    // The body lacks `timezone_offset`, so it would otherwise be refused with 400; the scripted
    // status wins.
    QCOMPARE(send(*service_, upload(R"({"user_activities":[]})")), 503);

    // Compared exactly, showing the full form of a violation line: method, path, colon, message.
    QCOMPARE(service_->takeViolations(),
             QStringList{QStringLiteral("POST /api/v1/user_activities: the body lacks \"timezone_offset\"")});
}

void FakeServiceTest::untakenViolationFailsTheRunningTest() {
    FakeServiceProcess service;
    QVERIFY(service.isRunning());
    // With no headers at all the list request is malformed and gets 400, leaving a violation in
    // the log.
    QCOMPARE(send(service, categoryList({})), 400);

    // The service goes at the end of this block and fails the test for the violation nobody took.
    QEXPECT_FAIL("", "the violation fails the test when the service goes", Continue);
}

void FakeServiceTest::replyIsSentUncompressed_data() {
    QTest::addColumn<Sent>("sent");
    QTest::addColumn<QByteArray>("scriptedBody");

    // An empty scripted body means the service's own reply is sent unchanged.
    QTest::newRow("the demo category list") << categoryList() << QByteArray();
    // As large as the service's list gets: compressing it kept the connection silent for tens of seconds.
    QTest::newRow("a scripted category list") << categoryList() << QByteArray(8'000'000, ' ').append("{}");
    QTest::newRow("summary") << summary(QStringLiteral("?timezone_offset=0")) << QByteArray();
}

// The client accepts compressed replies, as Qt's does; the stand-in answers at once with the body as it is.
void FakeServiceTest::replyIsSentUncompressed() {
    QFETCH(Sent, sent);
    QFETCH(QByteArray, scriptedBody);
    // Scripted by the request's own path, so the large body answers exactly this request.
    if (!scriptedBody.isEmpty())
        service_->scriptReply({{"path", sent.target.toStdString()}, {"body", scriptedBody.toStdString()}});

    // `sent` is QFETCH's local copy, so this header is added for this call only; asking for
    // compression explicitly is what the checks below test against.
    sent.headers.append(std::pair<QByteArray, QByteArray>("Accept-Encoding", "gzip, deflate, br"));
    const auto [status, body] = exchange(*service_, sent);

    QCOMPARE(status, 200);
    // Header names are compared exactly as received, so a compressed reply would show up here.
    QVERIFY(!lastReplyHeaders_.contains("Content-Encoding"));
    if (!scriptedBody.isEmpty())
        QCOMPARE(body.size(), scriptedBody.size());
}

// A restarted service accepts the tokens it issued before, as a client that kept them in its keyring sends them; what
// it stopped accepting stays refused.
void FakeServiceTest::tokensOutliveARestartWithTheirStateFile() {
    // The state file lives in a temporary folder deleted at the end of the test.
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const FakeServiceOptions withState{
        .arguments = {QStringLiteral("--state"), folder.filePath(QStringLiteral("state.json"))}};
    const QByteArray askSummary = QByteArrayLiteral("?timezone_offset=0");
    // Swaps the "spent" marker in the refresh body for a real token.
    const auto refreshWith = [&](const QByteArray& refreshToken) {
        return token(QByteArray(refresh).replace("spent", refreshToken));
    };

    auto service = std::make_unique<FakeServiceProcess>(withState);
    QVERIFY(service->isRunning());
    // The first sign-in's refresh token; the refresh below uses it and gets a new pair, so it
    // becomes spent.
    const QByteArray spentRefreshToken = signInTo(*service);
    QVERIFY(!spentRefreshToken.isEmpty());
    // Kept before the refresh changes `accessToken_`'s validity, so it can be replayed after the
    // restart.
    const QByteArray expiredAccessToken = accessToken_;
    const auto [refreshed, tokens] = exchange(*service, refreshWith(spentRefreshToken));
    QCOMPARE(refreshed, 200);
    const nlohmann::json rotated = nlohmann::json::parse(tokens.toStdString());
    const QByteArray accessToken = QByteArray::fromStdString(rotated["access_token"]);
    const QByteArray refreshToken = QByteArray::fromStdString(rotated["refresh_token"]);
    // Killed, not stopped: each change is in the file as it happens.
    service = std::make_unique<FakeServiceProcess>(withState);
    QVERIFY(service->isRunning());

    accessToken_ = accessToken;
    // The rotated access token still works after the restart.
    QCOMPARE(send(*service, summary(QString::fromLatin1(askSummary))), 200);
    accessToken_ = expiredAccessToken;
    // The replaced access token is refused with 401, showing the file kept the rotation and not
    // just the tokens.
    QCOMPARE(send(*service, summary(QString::fromLatin1(askSummary))), 401);
    // A spent refresh token stays refused, with 400 as for a token never issued.
    QCOMPARE(send(*service, refreshWith(spentRefreshToken)), 400);
    QCOMPARE(send(*service, refreshWith(refreshToken)), 200);
}

void FakeServiceTest::unusableStateFileIsRefused_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("problem");

    // The same message for a non-string token and a missing list.
    const QByteArray notArrays = R"("access_tokens" and "refresh_tokens" must be arrays of strings)";
    // The text stops mid-key, so the file is not even valid JSON.
    QTest::newRow("cut short") << QByteArray(R"({"access_tokens":["a1b2"],"refresh_tok)")
                               << QByteArray("it is not a JSON object");
    QTest::newRow("not an object") << QByteArray(R"(["a1b2"])") << QByteArray("it is not a JSON object");
    QTest::newRow("a token that is no string")
        << QByteArray(R"({"access_tokens":[42],"refresh_tokens":[]})") << notArrays;
    QTest::newRow("a list missing") << QByteArray(R"({"access_tokens":["a1b2"]})") << notArrays;
}

// A file the service cannot use stops it with a line naming the file, and stays as it was for the user to look at.
void FakeServiceTest::unusableStateFileIsRefused() {
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, problem);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("state.json")));
    // Both the open and a complete write are required, or the row tests a different file.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    file.close();

    FakeServiceProcess service(
        {.arguments = {QStringLiteral("--state"), file.fileName()}, .capturesErrorOutput = true});

    // The service exits at start-up rather than running.
    QVERIFY(!service.isRunning());
    QCOMPARE(service.exitStatus(), 1);
    // One exact line on standard error, naming the file and the row's problem.
    QCOMPARE(service.errorOutput(), "fake-service: " + file.fileName().toUtf8() +
                                        " is not a state file of the fake service: " + problem + "\n");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read back after the failed start to show the service left the file's contents untouched.
    QCOMPARE(file.readAll(), contents);
}

// Refused at the start with one line, rather than failing at every token it issues.
void FakeServiceTest::statePathWhereNoFileCanBeKeptIsRefused_data() {
    QTest::addColumn<QString>("path"); // under a private folder
    QTest::addColumn<QString>("problem");
    QTest::newRow("a folder") << "state"
                              << "{path} is a folder, not a state file";
    QTest::newRow("in a missing folder") << "missing/state.json"
                                         << "cannot keep the state in {path}: the folder {folder} does not exist";
}

void FakeServiceTest::statePathWhereNoFileCanBeKeptIsRefused() {
    QFETCH(QString, path);
    QFETCH(QString, problem);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Makes "state" a folder, so the first row points `--state` at a directory; "missing" is never
    // created.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("state")));
    const QString statePath = folder.filePath(path);

    FakeServiceProcess service({.arguments = {QStringLiteral("--state"), statePath}, .capturesErrorOutput = true});

    QVERIFY(!service.isRunning());
    QCOMPARE(service.exitStatus(), 1);
    // E.g. for "missing/state.json", {folder} becomes the temporary path followed by "/missing".
    problem.replace(QStringLiteral("{path}"), statePath)
        .replace(QStringLiteral("{folder}"), QFileInfo(statePath).path());
    QCOMPARE(service.errorOutput(), "fake-service: " + problem.toUtf8() + "\n");
}

// Asked for, the usage is the answer; given after a mistake, it is an error.
void FakeServiceTest::usageGoesWhereItWasAskedFor_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<bool>("onStandardOutput");
    QTest::newRow("--help") << "--help" << 0 << true;
    QTest::newRow("an unknown option") << "--verbose" << 2 << false;
    QTest::newRow("--state without its file") << "--state" << 2 << false;
}

void FakeServiceTest::usageGoesWhereItWasAskedFor() {
    QFETCH(QString, argument);
    QFETCH(int, exitStatus);
    QFETCH(bool, onStandardOutput);
    QProcess service;
    // Started directly rather than through the helper class, so both output streams and the raw
    // exit code can be read.
    service.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake-service"), {argument});
    // Waits at most a minute for the process to end.
    QVERIFY(service.waitForFinished(60000));

    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), exitStatus);
    const QByteArray output = service.readAllStandardOutput();
    const QByteArray errors = service.readAllStandardError();
    // The usage must head the stream the row names, on the output for --help and on errors
    // otherwise.
    QVERIFY2((onStandardOutput ? output : errors).startsWith("usage: "), (output + errors).constData());
    // The other stream must stay empty.
    QCOMPARE(onStandardOutput ? errors : output, QByteArray());
}

// A second service on the same port would take half of the client's connections: it refuses to start instead.
void FakeServiceTest::portInUseIsRefused() {
    // The port of the service `init` started, which is already listening.
    const int port = service_->url().port();

    FakeServiceProcess second({.port = port, .capturesErrorOutput = true});

    QVERIFY(!second.isRunning());
    // A different exit status from the state-file refusals' 1 and the usage errors' 2.
    QCOMPARE(second.exitStatus(), 3);
    QCOMPARE(second.errorOutput(),
             QStringLiteral("fake-service: cannot listen on 127.0.0.1:%1: the port is in use (is another fake service "
                            "running?)\n")
                 .arg(port)
                 .toUtf8());
    // Every request still reaches the first one, which knows the token.
    for (int request = 0; request < 8; ++request)
        QCOMPARE(send(*service_, summary(QStringLiteral("?timezone_offset=0"))), 200);
}

void FakeServiceTest::answeredRequestIsPrintedAsOneLine_data() {
    QTest::addColumn<Sent>("sent");
    QTest::addColumn<QString>("line");

    // The line lists applications by name and each browser's domains in parentheses, then the
    // music sessions.
    QTest::newRow("upload")
        << upload(uploadBody(appSession('1', maskedApp) + "," +
                                 appSession('2', desktopApp("Visual Studio Code", "com.microsoft.VSCode")) + "," +
                                 appSession('3', chrome,
                                            webSession('1', "github.com") + "," + webSession('2', "unlisted") + "," +
                                                webSession('3', "healthline.com")),
                             R"(,"music_sessions":[)" + musicSession('1', desktopApp("Spotify", "com.spotify.client")) +
                                 "," + musicSession('2', maskedApp) + R"(],"sensitive_category_opt_ins":["health"])"))
        << "POST /api/v1/user_activities 200: 3 sessions: Unlisted apps, Visual Studio Code, Google Chrome "
           "(github.com, unlisted, healthline.com); 2 music sessions: Spotify, Unlisted apps";
    // The request is refused but still gets its line, after its violation line.
    QTest::newRow("refused upload, after its violation")
        << upload(R"({"user_activities":[],"timezone_offset":3600})") << "POST /api/v1/user_activities 400: 0 sessions";
    QTest::newRow("name with a control character")
        << upload(uploadBody(appSession('1', desktopApp(R"(Evil\u001b[2J)", "org.example.Evil"))))
        << R"(POST /api/v1/user_activities 400: 1 session: Evil\x1b[2J)";
    QTest::newRow("summary") << summary(QStringLiteral("?timezone_offset=3600"))
                             << "GET /api/v1/user_activities/summary 200";
    // The line names only the grant, never the password tried.
    QTest::newRow("sign-in with a wrong password")
        << token(QByteArray(signIn).replace("tarnwell-demo", "tarnwell-wrong"))
        << "POST /oauth/token 400: password grant";
    QTest::newRow("refresh") << token(refresh) << "POST /oauth/token 400: refresh_token grant";
    QTest::newRow("category list") << categoryList() << "GET /api/v1/approved_list 200";
}

// What the client sent, as the person running the service reads it: one line per request after its violations,
// none for the tests' control requests, never a token or a password.
void FakeServiceTest::answeredRequestIsPrintedAsOneLine() {
    QFETCH(Sent, sent);
    QFETCH(QString, line);
    // Its own service, so its standard error holds nothing but this test's lines.
    FakeServiceProcess service({.capturesErrorOutput = true});
    QVERIFY(service.isRunning());
    // The control request must print nothing: the output below has to equal the sign-in line
    // exactly.
    service.scriptReply({{"path", "/elsewhere"}});
    QVERIFY(!signInTo(service).isEmpty());
    const QByteArray signInLine = "fake-service: POST /oauth/token 200: password grant\n";
    // Retries for up to 30 seconds, since the service's lines reach the captured output
    // asynchronously.
    QTRY_COMPARE_WITH_TIMEOUT(service.errorOutput(), signInLine, 30000);

    // The status is not checked here; the printed line carries it.
    send(service, sent);

    const QByteArray expected = "fake-service: " + line.toUtf8() + "\n";
    QTRY_VERIFY_WITH_TIMEOUT(service.errorOutput().endsWith(expected), 30000);
    const QByteArray output = service.errorOutput();
    // Whatever lies between the sign-in line and the expected final line must be violation lines.
    // Splitting leaves a trailing empty piece, and with no violations the slice is empty and gives
    // a single empty piece.
    const QList<QByteArray> violations =
        output.sliced(signInLine.size(), output.size() - signInLine.size() - expected.size()).split('\n');
    for (const QByteArray& violation : violations)
        QVERIFY2(violation.isEmpty() || violation.startsWith("fake-service: contract violation: "), violation);
    // The token, both passwords, the client secret and the "Bearer" scheme must not appear
    // anywhere in the output.
    for (const QByteArray& secret : {accessToken_, QByteArray("tarnwell-demo"), QByteArray("tarnwell-wrong"),
                                     QByteArray("fake-service-secret"), QByteArray("Bearer")})
        QVERIFY2(!output.contains(secret), output);
    // No raw ESC byte may reach the output, or a terminal would act on it.
    QVERIFY2(!output.contains('\x1b'), output);
    // Takes the violations the refused rows caused, so destroying the service does not fail the
    // test.
    service.takeViolations();
}

// The tests need an event loop for the network and processes but no GUI.
QTEST_GUILESS_MAIN(FakeServiceTest)
#include "tst_fakeservice.moc"
