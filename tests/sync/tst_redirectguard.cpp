/*
 * Table-driven tests check when CrossHostRedirectGuard follows a redirect, how it writes an origin
 * for its reports, and how QtURLSession changes a request's method on a redirect. Each decision
 * row gets a fresh guard and RecordingErrorLogger, so the count of reports belongs to that row
 * alone: a refusal must log exactly one report and a followed redirect none. A separate test sends
 * repeated refusals through one guard to check that repeats add no report and what a report holds.
 */
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/RecordingErrorLogger.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// A null method gives an empty QString, which the "method missing" rows use; any other method
// defaults to POST, the method a token request uses.
URLRequest request(const char* url, const char* method = "POST") {
    return {.url = QUrl(QLatin1String(url)), .httpMethod = method ? QLatin1String(method) : QString()};
}

} // namespace

class TestRedirectGuard : public QObject {
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void originString_data();
    void originString();
    void reportsEachRefusedHopOnce();
    void redirectedMethod_data();
    void redirectedMethod();
};

void TestRedirectGuard::decision_data() {
    QTest::addColumn<URLRequest>("from");
    QTest::addColumn<URLRequest>("to");
    QTest::addColumn<bool>("follows");

    // An explicit 443 on https matches an https URL with no port, so the guard must compare
    // effective ports, not the written ones.
    QTest::newRow("explicit 443 and none, https")
        << request("https://api.test/a") << request("https://api.test:443/b") << true;
    QTest::newRow("host case differs") << request("https://API.test/a") << request("https://api.TEST/b") << true;
    QTest::newRow("scheme case differs") << request("HTTPS://api.test/a") << request("https://api.test/b") << true;
    QTest::newRow("only the path changes") << request("http://api.test/a") << request("http://api.test/b?c=d") << true;
    QTest::newRow("other scheme, no port, same host")
        << request("ftp://files.test/a") << request("ftp://files.test/b") << true;
    QTest::newRow("both methods missing")
        << request("https://api.test/a", nullptr) << request("https://api.test/b", nullptr) << true;
    // An empty URLRequest on either side is followed, and no report is logged for it.
    QTest::newRow("original without URL") << URLRequest{} << request("https://elsewhere.test/") << true;
    QTest::newRow("target without URL") << request("https://api.test/a") << URLRequest{} << true;

    QTest::newRow("https to http") << request("https://api.test/a") << request("http://api.test/a") << false;
    QTest::newRow("other host") << request("https://api.test/a") << request("https://evil.test/a") << false;
    QTest::newRow("other port") << request("http://127.0.0.1:8000/a") << request("http://127.0.0.1:8001/a") << false;
    // The status is always 302 here, yet a POST to GET change is refused: the guard compares the
    // two requests' methods as given and does not apply the rewrite that redirectedMethod does.
    QTest::newRow("POST turned into GET")
        << request("https://api.test/a") << request("https://api.test/a", "GET") << false;
    // Scheme and host compare without regard to case, but methods compare exactly, so "post"
    // differs from "POST".
    QTest::newRow("method case differs") << request("https://api.test/a") << request("https://api.test/a", "post")
                                         << false;
    QTest::newRow("one method missing") << request("https://api.test/a") << request("https://api.test/a", nullptr)
                                        << false;
    // A relative target has no scheme or host, so it cannot match the original origin and is
    // refused.
    QTest::newRow("relative target") << request("https://api.test/a") << request("/b") << false;
}

void TestRedirectGuard::decision() {
    QFETCH(URLRequest, from);
    QFETCH(URLRequest, to);
    QFETCH(bool, follows);
    auto logger = std::make_shared<RecordingErrorLogger>();
    CrossHostRedirectGuard guard(logger);

    // handleRedirect's return value is the follow decision, and each refusal must log one report.
    QCOMPARE(guard.handleRedirect(from, 302, to), follows);
    QCOMPARE(logger->reports.size(), follows ? 0 : 1);
}

void TestRedirectGuard::originString_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");

    // The host is lowercased and the scheme's default port is written out, so 443 and "no port"
    // give the same string.
    QTest::newRow("https shows 443") << QUrl(QStringLiteral("https://Api.Test/x"))
                                     << QStringLiteral("https://api.test:443");
    QTest::newRow("http shows 80") << QUrl(QStringLiteral("http://api.test")) << QStringLiteral("http://api.test:80");
    QTest::newRow("explicit port") << QUrl(QStringLiteral("HTTP://api.test:8080/"))
                                   << QStringLiteral("http://api.test:8080");
    // ftp gets no port in the string, so its origin is just scheme and host.
    QTest::newRow("other scheme, no port")
        << QUrl(QStringLiteral("ftp://files.test/a")) << QStringLiteral("ftp://files.test");
    // A missing scheme and a missing host each show as "?".
    QTest::newRow("no scheme, no host") << QUrl(QStringLiteral("/path")) << QStringLiteral("?://?");
}

void TestRedirectGuard::originString() {
    QFETCH(QUrl, url);
    QFETCH(QString, expected);

    QCOMPARE(CrossHostRedirectGuard::originString(url), expected);
}

void TestRedirectGuard::reportsEachRefusedHopOnce() {
    auto logger = std::make_shared<RecordingErrorLogger>();
    CrossHostRedirectGuard guard(logger);
    const URLRequest token = request("https://api.test/oauth/token");

    QVERIFY(!guard.handleRedirect(token, 307, request("https://evil.test/steal")));
    // This refusal differs from the first only in its target path and status (308), and it must
    // add no report.
    QVERIFY(!guard.handleRedirect(token, 308, request("https://evil.test/elsewhere")));
    // A different target method makes this a new hop, so it adds the second report.
    QVERIFY(!guard.handleRedirect(token, 302, request("https://evil.test/steal", "GET")));

    QCOMPARE(logger->reports.size(), 2);
    QCOMPARE(logger->reports[0].domain, QStringLiteral("BlockedRedirectError"));
    // Path is the original request's path, not the target's, and both methods are recorded as the
    // requests carry them.
    const QVariantMap expected = {
        {QStringLiteral("From Origin"), QStringLiteral("https://api.test:443")},
        {QStringLiteral("To Origin"), QStringLiteral("https://evil.test:443")},
        {QStringLiteral("From Method"), QStringLiteral("POST")},
        {QStringLiteral("To Method"), QStringLiteral("POST")},
        {QStringLiteral("Path"), QStringLiteral("/oauth/token")},
        {QStringLiteral("Status Code"), 307},
    };
    QCOMPARE(logger->reports[0].userInfo, expected);
    QCOMPARE(logger->reports[1].userInfo.value(QStringLiteral("To Method")), QStringLiteral("GET"));
    QCOMPARE(logger->reports[1].userInfo.value(QStringLiteral("Status Code")), 302);
}

void TestRedirectGuard::redirectedMethod_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");

    // 301, 302 and 303 turn POST into GET, while 307 and 308 keep it.
    QTest::newRow("POST, 301") << QStringLiteral("POST") << 301 << QStringLiteral("GET");
    QTest::newRow("POST, 302") << QStringLiteral("POST") << 302 << QStringLiteral("GET");
    QTest::newRow("POST, 303") << QStringLiteral("POST") << 303 << QStringLiteral("GET");
    QTest::newRow("POST, 307") << QStringLiteral("POST") << 307 << QStringLiteral("POST");
    QTest::newRow("POST, 308") << QStringLiteral("POST") << 308 << QStringLiteral("POST");
    // GET and HEAD are never rewritten, even by 302 or 303.
    QTest::newRow("GET, 302") << QStringLiteral("GET") << 302 << QStringLiteral("GET");
    QTest::newRow("HEAD, 303") << QStringLiteral("HEAD") << 303 << QStringLiteral("HEAD");
}

void TestRedirectGuard::redirectedMethod() {
    QFETCH(QString, method);
    QFETCH(int, status);
    QFETCH(QString, expected);

    QCOMPARE(QtURLSession::redirectedMethod(method, status), expected);
}

QTEST_GUILESS_MAIN(TestRedirectGuard)
#include "tst_redirectguard.moc"
