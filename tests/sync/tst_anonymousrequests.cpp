#include "sync/approvedlist/ApprovedListStore.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordingErrorLogger.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

QString header(const nlohmann::json& loggedRequest, const char* name) {
    return QString::fromStdString(loggedRequest["headers"].value(name, std::string()));
}

} // namespace

// The requests that must not identify the user, over an anonymous session against tools/fake-service.
class AnonymousRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        service_ = std::make_unique<FakeServiceProcess>();
        QVERIFY(service_->isRunning());
    }
    void cleanup() { service_.reset(); }

    void categoryListIsFetchedThenRevalidated() {
        ManualClock clock;
        ApprovedListStore store({.urlSession = session_,
                                 .redirectGuard = guard_,
                                 .approvedListURL = service_->url("/api/v1/approved_list"),
                                 .now = clock.clock(),
                                 .filePath = std::nullopt});

        QCoro::waitFor(store.refreshIfNeeded());
        QVERIFY(store.current());
        QVERIFY(store.current()->listsSite("github.com"));
        QVERIFY(store.current()->listsApp("com.spotify.client"));
        QCOMPARE(store.current()->sensitiveCategories.size(), 2);
        QCOMPARE(store.etag(), QStringLiteral("\"demo-list-1\""));

        clock.advance(86400);
        QCoro::waitFor(store.refreshIfNeeded());
        QCOMPARE(store.nextRefreshAt(), clock.now().addSecs(86400)); // the 304 counted as success

        const nlohmann::json requests = service_->requests();
        QCOMPARE(requests.size(), std::size_t(2));
        QCOMPARE(header(requests[0], "Authorization"), QString());
        QCOMPARE(header(requests[0], "User-Agent"), QStringLiteral("Tarnwell"));
        QCOMPARE(header(requests[1], "If-None-Match"), QStringLiteral("\"demo-list-1\""));
    }

    void unlistedTotalsRefuseWhatIdentifiesTheUser_data() {
        QTest::addColumn<QByteArray>("extraHeader");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        const QByteArray report = "{\"app_or_domain\":\"domain\",\"name\":\"example.org\",\"seconds\":600}";
        QTest::newRow("anonymous") << QByteArray() << report << 201;
        QTest::newRow("authorisation") << QByteArray("Authorization") << report << 403;
        QTest::newRow("cookie") << QByteArray("Cookie") << report << 403;
        QTest::newRow("fractional seconds")
            << QByteArray() << QByteArray("{\"app_or_domain\":\"app\",\"name\":\"a\",\"seconds\":1.5}") << 422;
        QTest::newRow("unknown kind") << QByteArray()
                                      << QByteArray("{\"app_or_domain\":\"site\",\"name\":\"a\",\"seconds\":300}")
                                      << 422;
    }
    void unlistedTotalsRefuseWhatIdentifiesTheUser() {
        QFETCH(QByteArray, extraHeader);
        QFETCH(QByteArray, body);
        QFETCH(int, status);

        URLRequest request{.url = service_->url("/api/v1/unlisted_totals"), .httpMethod = QStringLiteral("POST")};
        request.addHeader("Content-Type", "application/json");
        if (!extraHeader.isEmpty())
            request.addHeader(extraHeader, "account-42");
        const URLSessionResult result = QCoro::waitFor(session_->upload(request, body, guard_));
        QVERIFY(!result.error);
        QCOMPARE(result.response->statusCode, status);
    }

private:
    std::unique_ptr<FakeServiceProcess> service_;
    std::shared_ptr<QtURLSession> session_ = std::make_shared<QtURLSession>(URLSessionConfiguration::makeAnonymous());
    std::shared_ptr<CrossHostRedirectGuard> guard_ =
        std::make_shared<CrossHostRedirectGuard>(std::make_shared<RecordingErrorLogger>());
};

QTEST_GUILESS_MAIN(AnonymousRequestsTest)
#include "tst_anonymousrequests.moc"
