/*
 * Runs the approved-list store and the unlisted-time reporter against a fake service process that
 * is started afresh for each test function and row. All tests share one anonymous QtURLSession and
 * one cross-host redirect guard, held by the test object. Each test drives its component with a
 * ManualClock, plus a ManualTimerProvider for the reporter, so refreshes and sends happen on
 * demand. The test then reads the requests the service logged as JSON and checks method, path,
 * headers and body. The checks centre on what could identify the user: no Authorization or Cookie
 * header, and a fixed User-Agent and language.
 */
#include "sync/ApplicationSupportFile.h"
#include "sync/approvedlist/ApprovedListStore.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/network/QtURLSession.h"
#include "sync/privacy/PrivacySettings.h"
#include "sync/unlisted/UnlistedTimeReporter.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tracking/configuration/Configuration.h"
#include "tracking/configuration/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// The header's value, or an empty string when the logged request lacks it. The name is matched
// exactly, unlike in hasHeader.
QString header(const nlohmann::json& loggedRequest, const char* name) {
    return QString::fromStdString(loggedRequest["headers"].value(name, std::string()));
}

// Header names compared without regard to case, as HTTP does.
bool hasHeader(const nlohmann::json& loggedRequest, const char* name) {
    for (const auto& [headerName, value] : loggedRequest["headers"].items())
        if (QString::fromStdString(headerName).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Every key set; the unlisted reports go to the service at `rootURL` every 600 to 3600 seconds.
std::unique_ptr<Configuration> reporterConfiguration(const QUrl& rootURL) {
    const nlohmann::json dictionary = {
        {"ROOT_URL", rootURL.toString().toStdString()},
        {"SECONDS_UNLISTED_TALLY_PERIOD", "86400"},
        {"SECONDS_MIN_BETWEEN_UNLISTED_REPORTS", "600"},
        {"SECONDS_MAX_BETWEEN_UNLISTED_REPORTS", "3600"},
    };
    // The provider returns the same captured dictionary on every call.
    return std::make_unique<Configuration>([dictionary] { return dictionary; });
}

} // namespace

// The requests that must not identify the user, over an anonymous session against tools/fake-service.
class AnonymousRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // A new service for every test function and row, so each request log starts empty and the
        // request counts below hold.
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

        // QCoro::waitFor runs the event loop until the refresh coroutine has finished.
        QCoro::waitFor(store.refreshIfNeeded());
        QVERIFY(store.current());
        QVERIFY(store.current()->listsSite("github.com"));
        QVERIFY(store.current()->listsApp("com.spotify.client"));
        QCOMPARE(store.current()->sensitiveCategories.size(), 2);
        QCOMPARE(store.etag(), QStringLiteral("\"demo-list-1\""));

        // A day later the list is due again, and the etag stored from the first reply goes out as
        // If-None-Match.
        clock.advance(86400);
        QCoro::waitFor(store.refreshIfNeeded());
        QCOMPARE(store.nextRefreshAt(), clock.now().addSecs(86400)); // the 304 counted as success

        const nlohmann::json requests = service_->requests();
        QCOMPARE(requests.size(), std::size_t(2));
        // An empty value means the header was absent, so the list is fetched without credentials.
        QCOMPARE(header(requests[0], "Authorization"), QString());
        QCOMPARE(header(requests[0], "User-Agent"), QStringLiteral("Tarnwell"));
        QCOMPARE(header(requests[1], "If-None-Match"), QStringLiteral("\"demo-list-1\""));
    }

    void unlistedReportGoesOutAnonymously_data() {
        QTest::addColumn<bool>("redirectedElsewhere");
        QTest::addColumn<std::size_t>("pendingAfter");

        QTest::newRow("accepted") << false << std::size_t(0);
        // Another host is another origin: the redirect is refused and the report counts one failure.
        QTest::newRow("redirected to another host") << true << std::size_t(1);
    }
    void unlistedReportGoesOutAnonymously() {
        QFETCH(bool, redirectedElsewhere);
        QFETCH(std::size_t, pendingAfter);

        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("settings.ini")));
        // Turns on the privacy setting that lets unlisted time be shared.
        defaults.setBool(QLatin1String(privacyKeys::shareUnlistedTime), true);
        ManualTimerProvider timers;
        ManualClock clock;
        const auto configuration = reporterConfiguration(service_->url());
        // The production wiring is checked first, against the configuration's keys: a 86400 s
        // period and a gap of 600 to 3600 s between reports.
        auto dependencies = UnlistedTimeReporter::productionDependencies(
            std::make_shared<ApprovedListStore>(ApprovedListStore::Dependencies{}), defaults, timers, *configuration);
        QCOMPARE(dependencies.filePath, applicationSupportFile(QStringLiteral("unlisted-time.json")));
        QCOMPARE(dependencies.period, 86400.0);
        QCOMPARE(dependencies.sendGap.lowerBound, 600.0);
        QCOMPARE(dependencies.sendGap.upperBound, 3600.0);
        // After that check, the file and the clock are replaced by the test's own, so the run
        // writes only under the temporary directory.
        dependencies.filePath = dir.filePath(QStringLiteral("unlisted-time.json"));
        dependencies.now = clock.clock();

        // A state as an earlier run would have saved it: one domain with time pending, due 600 s
        // from now, and sharing on since a day ago.
        const UnlistedTimeReporter::State state{
            .pending = {{.appOrDomain = AppOrDomain::domain, .name = "example.org", .seconds = 2000}},
            .nextSendAt = clock.now().addSecs(600),
            .sharingSince = clock.now().addDays(-1)};
        // The state is written to the reporter's file before the reporter exists, so it is already
        // there when start runs.
        QFile file(*dependencies.filePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(state.encode());
        file.close();
        if (redirectedElsewhere) {
            QUrl elsewhere = service_->url(QStringLiteral("/api/v1/unlisted_totals"));
            // Same port and path; only the host name differs from the service's.
            elsewhere.setHost(QStringLiteral("localhost"));
            service_->scriptReply({{"path", "/api/v1/unlisted_totals"},
                                   {"status", 307},
                                   {"location", elsewhere.toString().toStdString()}});
        }

        const auto reporter = std::make_shared<UnlistedTimeReporter>(std::move(dependencies));
        reporter->start();
        // Moving the clock to the due time and firing every pending timer sets off the send.
        clock.advance(600);
        timers.fireAll();
        // The outcome applied, the due time is cleared or drawn anew.
        QTRY_VERIFY(reporter->state().nextSendAt != clock.now());
        QVERIFY(!reporter->isSending());
        // An accepted report clears the pending entry; after the refused redirect, the entry is
        // still there.
        QCOMPARE(reporter->state().pending.size(), pendingAfter);

        const nlohmann::json requests = service_->requests();
        // One request in both rows: a followed redirect would have reached the service a second
        // time.
        QCOMPARE(requests.size(), std::size_t(1));
        const nlohmann::json& request = requests[0];
        QCOMPARE(QString::fromStdString(request["method"]), QStringLiteral("POST"));
        QCOMPARE(QString::fromStdString(request["path"]), QStringLiteral("/api/v1/unlisted_totals"));
        // hasHeader ignores case, so no spelling of these headers gets through.
        QVERIFY(!hasHeader(request, "Authorization"));
        QVERIFY(!hasHeader(request, "Cookie"));
        QCOMPARE(header(request, "User-Agent"), QStringLiteral("Tarnwell"));
        QCOMPARE(header(request, "Accept-Language"), QStringLiteral("en"));
        QCOMPARE(header(request, "Content-Type"), QStringLiteral("application/json"));
        const nlohmann::json body = nlohmann::json::parse(request["body"].get<std::string>());
        // Parsed and dumped again, so the comparison does not depend on the spacing or key order
        // the body was sent with.
        QCOMPARE(QByteArray::fromStdString(body.dump()),
                 QByteArray(R"({"app_or_domain":"domain","name":"example.org","seconds":1800})"));
    }

private:
    std::unique_ptr<FakeServiceProcess> service_;
    // Built with the test object and shared by all its tests; only the service is recreated per
    // test.
    std::shared_ptr<QtURLSession> session_ = std::make_shared<QtURLSession>(URLSessionConfiguration::makeAnonymous());
    std::shared_ptr<CrossHostRedirectGuard> guard_ =
        std::make_shared<CrossHostRedirectGuard>(std::make_shared<RecordingErrorLogger>());
};

QTEST_GUILESS_MAIN(AnonymousRequestsTest)
#include "tst_anonymousrequests.moc"
