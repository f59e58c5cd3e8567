/*
 * Drives QtURLSession against two fake-service processes on loopback: one is scripted with replies
 * by path, status, location, headers and delays, and the other stands for a foreign origin. init
 * gives each test fresh services, a RecordingErrorLogger, a CrossHostRedirectGuard that reports to
 * that logger, and a session. Each test compares the URLSessionResult (error, response, data) with
 * the requests the services logged and the reports the logger recorded. A result with no error but
 * a response means the exchange finished, whatever its status. cleanup clears the static request
 * observer, then destroys the session and both services.
 */
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/RecordingErrorLogger.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// A POST with a JSON content type and a bearer token, so tests can check that the method, body and
// credentials survive each hop.
URLRequest post(const QUrl& url) {
    URLRequest request{.url = url, .httpMethod = QStringLiteral("POST")};
    request.addHeader("Content-Type", "application/json");
    request.addHeader("Authorization", "Bearer secret-token");
    return request;
}

// An absent member reads as an empty QString, so a header that was never sent compares equal to
// QString().
QString field(const nlohmann::json& loggedRequest, const char* name) {
    return QString::fromStdString(loggedRequest.value(name, std::string()));
}

QString header(const nlohmann::json& loggedRequest, const char* name) {
    return field(loggedRequest["headers"], name);
}

} // namespace

// The network session against tools/fake-service on loopback; a second instance stands for a foreign origin.
class TestQtURLSession : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void uploadSendsRequestAsBuilt();
    void errorStatusIsAReplyNotATransportError();
    void refusedCrossOriginRedirectEndsWithTheRedirect_data();
    void refusedCrossOriginRedirectEndsWithTheRedirect();
    void sameOriginRedirectChangingMethodIsRefused();
    void sameOriginRedirectIsFollowed_data();
    void sameOriginRedirectIsFollowed();
    void everyHopIsAskedOfTheGuard();
    void redirectLoopEndsAfterTheHopLimit();
    void uploadTaskWaitsForResume();
    void connectionRefusedIsATransportError();
    void cancelAllTasksEndsEveryRequestAtOnce();
    void slowReplyEndsAsTimedOut_data();
    void slowReplyEndsAsTimedOut();
    void replyHeadersAreReadWithoutRegardToCase();
    void anonymousSessionSendsFixedHeadersAndNoCookies();
    void observerIsToldOfEveryFinishedRequest();

private:
    std::unique_ptr<FakeServiceProcess> service_;
    std::unique_ptr<FakeServiceProcess> foreign_;
    std::shared_ptr<RecordingErrorLogger> logger_;
    // Shared, because the guard holds the logger and is passed to every request the tests make.
    std::shared_ptr<CrossHostRedirectGuard> guard_;
    std::unique_ptr<QtURLSession> session_;
};

void TestQtURLSession::init() {
    // A fresh pair per test keeps scripted replies and request logs from leaking between tests.
    service_ = std::make_unique<FakeServiceProcess>();
    foreign_ = std::make_unique<FakeServiceProcess>();
    QVERIFY(service_->isRunning() && foreign_->isRunning());
    logger_ = std::make_shared<RecordingErrorLogger>();
    guard_ = std::make_shared<CrossHostRedirectGuard>(logger_);
    session_ = std::make_unique<QtURLSession>();
}

void TestQtURLSession::cleanup() {
    // The observer is static, shared by every session, and one test's lambda captures a local
    // list, so it must not outlive that test.
    QtURLSession::setRequestObserver({});
    session_.reset();
    foreign_.reset();
    service_.reset();
}

void TestQtURLSession::uploadSendsRequestAsBuilt() {
    // Only this reply is scripted; the test expects the body and status to come back as the
    // service sent them.
    service_->scriptReply({{"path", "/echo"}, {"status", 201}, {"body", "{\"ok\":true}"}});

    const URLSessionResult result =
        QCoro::waitFor(session_->upload(post(service_->url(QStringLiteral("/echo"))), "{\"a\":1}", guard_));

    QVERIFY(!result.error);
    QCOMPARE(result.response->statusCode, 201);
    QCOMPARE(result.data, QByteArray("{\"ok\":true}"));
    const nlohmann::json logged = service_->requests().at(0);
    QCOMPARE(field(logged, "method"), QStringLiteral("POST"));
    QCOMPARE(field(logged, "body"), QStringLiteral("{\"a\":1}"));
    QCOMPARE(header(logged, "Authorization"), QStringLiteral("Bearer secret-token"));
    QCOMPARE(header(logged, "Content-Type"), QStringLiteral("application/json"));
}

void TestQtURLSession::errorStatusIsAReplyNotATransportError() {
    // The service rejects the unknown token with 401, and that arrives as a response with its
    // body, not as an error.
    URLRequest request{.url = service_->url(QStringLiteral("/api/v1/user_activities/summary?timezone_offset=0")),
                       .httpMethod = "GET"};
    request.addHeader("Authorization", "Bearer unknown-token");
    const URLSessionResult result = QCoro::waitFor(session_->data(request, guard_));

    QVERIFY(!result.error);
    QCOMPARE(result.response->statusCode, 401);
    QVERIFY(result.data.contains("invalid_token"));
}

void TestQtURLSession::refusedCrossOriginRedirectEndsWithTheRedirect_data() {
    QTest::addColumn<int>("status");

    QTest::newRow("302") << 302;
    QTest::newRow("307 keeps the method") << 307;
}

void TestQtURLSession::refusedCrossOriginRedirectEndsWithTheRedirect() {
    QFETCH(int, status);
    const QUrl target = foreign_->url(QStringLiteral("/collect"));
    service_->scriptReply({{"path", "/form"}, {"status", status}, {"location", target.toString().toStdString()}});

    const URLSessionResult result =
        QCoro::waitFor(session_->upload(post(service_->url(QStringLiteral("/form"))), "{}", guard_));

    // A refused redirect ends the request with the 3xx reply itself. The foreign service is never
    // contacted, and the guard makes one report naming the path and the origin it would have gone
    // to.
    QVERIFY(!result.error);
    QCOMPARE(result.response->statusCode, status);
    QCOMPARE(foreign_->requests().size(), std::size_t(0));
    QCOMPARE(logger_->reports.size(), 1);
    QCOMPARE(logger_->reports[0].userInfo.value(QStringLiteral("Path")), QStringLiteral("/form"));
    QCOMPARE(logger_->reports[0].userInfo.value(QStringLiteral("To Origin")),
             QStringLiteral("http://127.0.0.1:%1").arg(target.port()));
}

void TestQtURLSession::sameOriginRedirectChangingMethodIsRefused() {
    // A 303 would turn the POST into a GET on the same origin. It is refused anyway, reported with
    // To Method GET, and only the first request reaches the service.
    service_->scriptReply({{"path", "/form"}, {"status", 303}, {"location", "/landing"}});

    const URLSessionResult result =
        QCoro::waitFor(session_->upload(post(service_->url(QStringLiteral("/form"))), "{}", guard_));

    QCOMPARE(result.response->statusCode, 303);
    QCOMPARE(service_->requests().size(), std::size_t(1));
    QCOMPARE(logger_->reports[0].userInfo.value(QStringLiteral("To Method")), QStringLiteral("GET"));
}

void TestQtURLSession::sameOriginRedirectIsFollowed_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // 307 and 308 keep POST with its body, while 301 and 302 are tried with GET, which has no body
    // to lose.
    QTest::newRow("POST, 307") << QStringLiteral("POST") << 307 << QByteArray(R"({"batch":1})");
    QTest::newRow("POST, 308") << QStringLiteral("POST") << 308 << QByteArray(R"({"batch":2})");
    QTest::newRow("GET, 302") << QStringLiteral("GET") << 302 << QByteArray();
    QTest::newRow("GET, 301") << QStringLiteral("GET") << 301 << QByteArray();
}

void TestQtURLSession::sameOriginRedirectIsFollowed() {
    QFETCH(QString, method);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // The service keeps its connections alive across the redirects, and the target is another path, so a request
    // sent again to where it started (instead of to the target) gets the service's 404 there. Qt 6.4 following
    // such redirects by itself does that now and then; a run of requests shows it.
    constexpr int requestCount = 20;
    for (int i = 0; i < requestCount; ++i) {
        // Replies for a path are used in the order they were scripted, so request i must receive
        // {"reached":i}.
        service_->scriptReply({{"path", "/start"}, {"status", status}, {"location", "/target"}});
        service_->scriptReply(
            {{"path", "/target"}, {"status", 200}, {"body", "{\"reached\":" + std::to_string(i) + "}"}});
    }
    URLRequest request = post(service_->url(QStringLiteral("/start")));
    // The request starts from post() so that GET rows still carry the Authorization header checked
    // below.
    request.httpMethod = method;

    for (int i = 0; i < requestCount; ++i) {
        const URLSessionResult result = QCoro::waitFor(
            method == QLatin1String("GET") ? session_->data(request, guard_) : session_->upload(request, body, guard_));
        QVERIFY2(!result.error, qPrintable(result.error ? result.error->description : QString()));
        QCOMPARE(result.response->statusCode, 200);
        QCOMPARE(result.response->url, service_->url(QStringLiteral("/target")));
        QCOMPARE(result.data, QByteArray::fromStdString("{\"reached\":" + std::to_string(i) + "}"));
    }

    // Each request went to its start and then to the target, with its method, body and credentials.
    const nlohmann::json logged = service_->requests();
    // Twenty requests of two hops each give 40 entries: even indexes are /start and odd ones
    // /target.
    QCOMPARE(logged.size(), std::size_t(2 * requestCount));
    for (std::size_t i = 0; i < logged.size(); ++i) {
        QCOMPARE(field(logged[i], "path"), i % 2 == 0 ? QStringLiteral("/start") : QStringLiteral("/target"));
        QCOMPARE(field(logged[i], "method"), method);
        QCOMPARE(field(logged[i], "body").toUtf8(), body);
        QCOMPARE(header(logged[i], "Authorization"), QStringLiteral("Bearer secret-token"));
    }
    // Same-origin hops that keep the method produce no report.
    QVERIFY(logger_->reports.isEmpty());
}

void TestQtURLSession::everyHopIsAskedOfTheGuard() {
    // The first hop stays on the origin; the second would take the request elsewhere.
    const QUrl elsewhere = foreign_->url(QStringLiteral("/collect"));
    service_->scriptReply({{"path", "/start"}, {"status", 307}, {"location", "/middle"}});
    service_->scriptReply({{"path", "/middle"}, {"status", 307}, {"location", elsewhere.toString().toStdString()}});

    const URLSessionResult result =
        QCoro::waitFor(session_->upload(post(service_->url(QStringLiteral("/start"))), "{}", guard_));

    QVERIFY(!result.error);
    QCOMPARE(result.response->statusCode, 307);
    // The response is the 307 from /middle, the last hop the guard allowed, so the session ends
    // where the guard stopped it.
    QCOMPARE(result.response->url, service_->url(QStringLiteral("/middle")));
    QCOMPARE(service_->requests().size(), std::size_t(2));
    QCOMPARE(foreign_->requests().size(), std::size_t(0));
    // The hop is reported as one of the request as it was made.
    QCOMPARE(logger_->reports.size(), 1);
    // The report names /start, the request as it was made, not /middle, where the refused hop
    // began.
    QCOMPARE(logger_->reports[0].userInfo.value(QStringLiteral("Path")), QStringLiteral("/start"));
    QCOMPARE(logger_->reports[0].userInfo.value(QStringLiteral("To Origin")),
             QStringLiteral("http://127.0.0.1:%1").arg(elsewhere.port()));
}

void TestQtURLSession::redirectLoopEndsAfterTheHopLimit() {
    // More replies are scripted than can be used. The service sees the first request plus
    // maximumRedirects followed hops, and the next redirect ends the request with
    // TooManyRedirectsError and no response.
    for (int i = 0; i <= QtURLSession::maximumRedirects + 1; ++i)
        service_->scriptReply({{"path", "/loop"}, {"status", 307}, {"location", "/loop"}});

    const URLSessionResult result =
        QCoro::waitFor(session_->upload(post(service_->url(QStringLiteral("/loop"))), "{}", guard_));

    QVERIFY(result.error);
    QCOMPARE(result.error->code, QNetworkReply::TooManyRedirectsError);
    QVERIFY(!result.response);
    QCOMPARE(service_->requests().size(), std::size_t(QtURLSession::maximumRedirects + 1));
}

void TestQtURLSession::uploadTaskWaitsForResume() {
    QEventLoop completion;
    std::optional<URLSessionResult> completed;
    std::unique_ptr<URLSessionTaskProtocol> task = session_->uploadTask(
        post(service_->url(QStringLiteral("/task"))), "{}", guard_, [&](const URLSessionResult& result) {
            completed = result;
            completion.quit();
        });
    // A request sent afterwards and answered proves that the task sent nothing meanwhile.
    QCoro::waitFor(session_->data(URLRequest{.url = service_->url(QStringLiteral("/")), .httpMethod = "GET"}, guard_));
    // Only the "/" request is logged, so the unresumed task has sent nothing yet.
    QCOMPARE(service_->requests().size(), std::size_t(1));
    QVERIFY(!completed);

    // Dropping a resumed task does not stop it.
    task->resume();
    // The task is dropped right after resume(), and completion.exec() returns only once its
    // callback runs.
    task.reset();
    completion.exec();

    // No reply is scripted for /task, and the test expects 404 for it.
    QCOMPARE(completed->response->statusCode, 404);
    QCOMPARE(field(service_->requests().at(1), "path"), QStringLiteral("/task"));
}

void TestQtURLSession::connectionRefusedIsATransportError() {
    // Listening and then closing right away yields a loopback port with no listener, so connecting
    // to it is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    const URLSessionResult result = QCoro::waitFor(session_->data(
        URLRequest{.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), .httpMethod = "GET"}, guard_));

    QVERIFY(result.error);
    QCOMPARE(result.error->code, QNetworkReply::ConnectionRefusedError);
    QVERIFY(!result.response);
}

// Requests waiting for slow replies end before cancelAllTasks() returns, as cancelled; the session goes on.
void TestQtURLSession::cancelAllTasksEndsEveryRequestAtOnce() {
    // times 2 makes both requests below wait 60 s for their replies.
    service_->scriptReply({{"path", "/slow"}, {"status", 200}, {"delay_ms", 60000}, {"times", 2}});
    auto reading =
        session_->data(URLRequest{.url = service_->url(QStringLiteral("/slow")), .httpMethod = "GET"}, guard_);
    auto uploading = session_->upload(post(service_->url(QStringLiteral("/slow"))), "{}", guard_);
    // Waiting until both requests have reached the service makes the cancel hit requests already
    // in flight.
    QTRY_COMPARE(service_->requests().size(), std::size_t(2));

    session_->cancelAllTasks();
    for (QCoro::Task<URLSessionResult>* task : {&reading, &uploading}) {
        // Being ready right after cancelAllTasks() shows that both tasks ended before it returned.
        QVERIFY(task->isReady());
        const URLSessionResult result = QCoro::waitFor(std::move(*task));
        QVERIFY(result.error);
        QCOMPARE(result.error->code, QNetworkReply::OperationCanceledError);
    }

    // A request made after the cancel succeeds, so the session is still usable.
    const URLSessionResult later = QCoro::waitFor(
        session_->data(URLRequest{.url = service_->url(QStringLiteral("/later")), .httpMethod = "GET"}, guard_));
    QVERIFY(!later.error);
}

QTEST_GUILESS_MAIN(TestQtURLSession)
// A reply that comes too slowly ends its request as timed out, never as a lost connection: one that keeps a byte
// coming now and then at the session's time limit for the whole request, one that falls silent at the request's own
// limit for silence. The service sees the client go.
void TestQtURLSession::slowReplyEndsAsTimedOut_data() {
    QTest::addColumn<int>("trickleMilliseconds");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("delayMilliseconds");
    QTest::addColumn<int>("silenceSeconds");
    QTest::addColumn<int>("wholeRequestSeconds");

    // 2,000 bytes at 20 a second: 100 s without ever a silence of more than a twentieth of one.
    QTest::newRow("trickling") << 50 << false << 0 << 60 << 2;
    QTest::newRow("trickling, chunked") << 50 << true << 0 << 60 << 2;
    // The reply waits 100 s before anything is sent, so the 1 s silence limit fires long before
    // the 300 s whole-request limit.
    QTest::newRow("silent") << 0 << false << 100'000 << 1 << 300;
}

void TestQtURLSession::slowReplyEndsAsTimedOut() {
    QFETCH(int, trickleMilliseconds);
    QFETCH(bool, chunked);
    QFETCH(int, delayMilliseconds);
    QFETCH(int, silenceSeconds);
    QFETCH(int, wholeRequestSeconds);
    nlohmann::json reply{{"path", "/slow"}, {"status", 200}, {"body", "{}"}, {"delay_ms", delayMilliseconds}};
    if (trickleMilliseconds)
        reply.update({{"padding", 2000}, {"trickle_ms", trickleMilliseconds}, {"chunked", chunked}});
    service_->scriptReply(reply);
    // resourceTimeoutSeconds sets the limit for the whole request, and the request's own
    // timeoutSeconds sets its limit for silence.
    QtURLSession session(URLSessionConfiguration{.resourceTimeoutSeconds = wholeRequestSeconds});
    QElapsedTimer elapsed;
    elapsed.start();

    const URLSessionResult result = QCoro::waitFor(session.upload(
        URLRequest{
            .url = service_->url(QStringLiteral("/slow")), .httpMethod = "POST", .timeoutSeconds = silenceSeconds},
        "{}", guard_));

    QVERIFY(result.error);
    QCOMPARE(result.error->code, QNetworkReply::TimeoutError);
    QVERIFY(!result.response);
    // Bytes already trickled in are not handed back: a timed-out result has neither a response nor
    // data.
    QVERIFY(result.data.isEmpty());
    // Long before the reply would have ended, however loaded the machine.
    QVERIFY2(elapsed.elapsed() < 60'000, qPrintable(QString::number(elapsed.elapsed())));
    if (trickleMilliseconds) {
        // The service sees the stream stop without completing, so the client closed the connection
        // instead of reading to the end.
        QTRY_VERIFY_WITH_TIMEOUT(service_->streams().at(0)["stopped"].get<bool>(), 10000);
        QVERIFY(!service_->streams().at(0)["complete"].get<bool>());
    }
}

void TestQtURLSession::replyHeadersAreReadWithoutRegardToCase() {
    service_->scriptReply({{"path", "/list"}, {"status", 200}, {"headers", {{"ETag", "\"v1\""}}}});

    const URLSessionResult result = QCoro::waitFor(
        session_->data(URLRequest{.url = service_->url(QStringLiteral("/list")), .httpMethod = "GET"}, guard_));

    // The header was sent as "ETag" and is found as "etag".
    QCOMPARE(result.response->header("etag"), QByteArray("\"v1\""));
    QCOMPARE(result.response->header("X-Missing"), std::nullopt);
}

void TestQtURLSession::anonymousSessionSendsFixedHeadersAndNoCookies() {
    // The service sets a cookie on each reply; the second request shows the anonymous session does
    // not send it back.
    QtURLSession anonymous(URLSessionConfiguration::makeAnonymous());
    const URLRequest request{.url = service_->url(QStringLiteral("/totals")), .httpMethod = "GET"};
    service_->scriptReply({{"path", "/totals"}, {"status", 200}, {"headers", {{"Set-Cookie", "visit=42; Path=/"}}}});

    QVERIFY(!QCoro::waitFor(anonymous.data(request, guard_)).error);
    QVERIFY(!QCoro::waitFor(anonymous.data(request, guard_)).error);

    const nlohmann::json logged = service_->requests();
    QCOMPARE(logged.size(), std::size_t(2));
    for (const auto& entry : logged) {
        QCOMPARE(header(entry, "User-Agent"), QStringLiteral("Tarnwell"));
        QCOMPARE(header(entry, "Accept-Language"), QStringLiteral("en"));
        QCOMPARE(header(entry, "Cookie"), QString());
    }
}

void TestQtURLSession::observerIsToldOfEveryFinishedRequest() {
    QList<FinishedRequest> finished;
    // The list is local to this test, which is why cleanup clears the observer.
    QtURLSession::setRequestObserver([&finished](const FinishedRequest& request) { finished.append(request); });
    // The same closed-port approach as above gives a URL whose connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    const QUrl failing = service_->url(QStringLiteral("/upload"));
    const QUrl redirected = service_->url(QStringLiteral("/form"));
    service_->scriptReply({{"path", "/upload"}, {"status", 503}});
    service_->scriptReply({{"path", "/form"},
                           {"status", 302},
                           {"location", foreign_->url(QStringLiteral("/x")).toString().toStdString()}});

    // Every session reports, the anonymous one too.
    QtURLSession anonymous(URLSessionConfiguration::makeAnonymous());
    // The test expects each session to report, the anonymous one included.
    QCoro::waitFor(anonymous.upload(post(failing), "{}", guard_));
    QCoro::waitFor(session_->upload(post(redirected), "{}", guard_));
    QCoro::waitFor(session_->data(URLRequest{.url = unreachable, .httpMethod = "GET"}, guard_));

    // Each request is awaited before the next, so the three reports arrive in this order.
    QCOMPARE(finished.size(), 3);
    QCOMPARE(finished[0].url, failing);
    QCOMPARE(finished[0].method, QStringLiteral("POST"));
    QCOMPARE(finished[0].statusCode, 503);
    QCOMPARE(finished[1].url, redirected); // the request as made, ended by its refused redirect
    QCOMPARE(finished[1].statusCode, 302);
    QCOMPARE(finished[2].url, unreachable);
    QCOMPARE(finished[2].method, QStringLiteral("GET"));
    // A request that never got a reply reports no status code.
    QCOMPARE(finished[2].statusCode, std::nullopt);
}

#include "tst_qturlsession.moc"
