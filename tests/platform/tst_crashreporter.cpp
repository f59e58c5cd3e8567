#include "platform/crash/CrashReporterStart.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/network/ProductionErrorLogger.h"
#include "sync/network/QtURLSession.h"
#include "tests/platform/CrashTestSupport.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tracking/errors/DroppedSessionsError.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

QStringList breadcrumbURLs(const nlohmann::json& event) {
    QStringList urls;
    for (const nlohmann::json& breadcrumb : event["breadcrumbs"]["values"])
        urls.append(QString::fromStdString(breadcrumb["data"].value("url", std::string())));
    return urls;
}

} // namespace

// The crash and error reporting client as the application starts it in production, against tools/fake-service: the
// service stands for both the Tarnwell service and the intake.
class CrashReporterTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        service_ = std::make_unique<FakeServiceProcess>();
        QVERIFY(service_->isRunning());
        dsn_ = QStringLiteral("http://public123@127.0.0.1:%1/42").arg(service_->url().port());
        configuration_ = crashConfiguration(
            {{"ROOT_URL", service_->url().toString().toStdString()}, {"SENTRY_DSN", dsn_.toStdString()}});
        reporter_ = startCrashReporterIfProduction(*configuration_);
        QVERIFY(reporter_);
    }
    void cleanup() {
        reporter_.reset();
        QtURLSession::setRequestObserver({});
        service_.reset();
    }

    void capturedErrorArrivesAsAnEnvelope() {
        productionErrorLogger()->capture(DroppedSessionsError(3, 2000, true));

        QTRY_COMPARE_WITH_TIMEOUT(receivedEnvelopes(*service_).size(), std::size_t(1), 5000);
        const ReceivedEnvelope envelope = receivedEnvelopes(*service_).at(0);
        QCOMPARE(dumped(envelope.logged["path"]), dumped("/api/42/envelope/"));
        QCOMPARE(dumped(envelope.requestHeader("Content-Type")), dumped("application/x-sentry-envelope"));
        QCOMPARE(dumped(envelope.requestHeader("X-Sentry-Auth")),
                 dumped("Sentry sentry_version=7, sentry_client=tarnwell-desktop/" TARNWELL_VERSION
                        ", sentry_key=public123"));
        QCOMPARE(dumped(envelope.header["dsn"]), dumped(dsn_.toStdString()));
        QCOMPARE(dumped(envelope.header["event_id"]), dumped(envelope.event["event_id"]));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(QString::fromStdString(envelope.event["event_id"]))
                    .hasMatch());
        QCOMPARE(dumped(envelope.itemHeader),
                 dumped(nlohmann::json{{"type", "event"}, {"length", envelope.payload.size()}}));

        const nlohmann::json& event = envelope.event;
        QCOMPARE(dumped(event["level"]), dumped("error"));
        QCOMPARE(dumped(event["environment"]), dumped("Production"));
        QCOMPARE(dumped(event["release"]), dumped("1.2.3"));
        QCOMPARE(event["exception"]["values"].size(), std::size_t(1));
        QCOMPARE(dumped(event["exception"]["values"][0]["type"]), dumped("DroppedSessionsError"));
        QCOMPARE(
            dumped(event["extra"]),
            dumped(nlohmann::json{{"Dropped App Sessions", 3}, {"Retained Session Cap", 2000}, {"Final Tally", true}}));
    }

    void serverFailuresAreReportedExceptTheUnlistedEndpoint() {
        QtURLSession session;
        QtURLSession anonymous(URLSessionConfiguration::makeAnonymous());
        const auto guard = std::make_shared<CrossHostRedirectGuard>(std::make_shared<RecordingErrorLogger>());
        service_->scriptReply({{"path", "/api/v1/unlisted_totals"}, {"status", 503}});
        service_->scriptReply({{"path", "/api/v1/user_activities"}, {"status", 503}});
        service_->scriptReply({{"path", "/api/v1/user_activities/summary"}, {"status", 404}});
        const auto post = [this](const char* path) {
            return URLRequest{.url = service_->url(QString::fromLatin1(path)), .httpMethod = QStringLiteral("POST")};
        };

        QCoro::waitFor(anonymous.upload(post("/api/v1/unlisted_totals"), "{}", guard));
        QCoro::waitFor(session.upload(post("/api/v1/user_activities"), "{}", guard));
        QCoro::waitFor(session.data(
            URLRequest{.url = service_->url(QStringLiteral("/api/v1/user_activities/summary")), .httpMethod = "GET"},
            guard));
        // Made-up requests that only have to fail: what the service finds wrong with them is beside the point here.
        service_->takeViolations();
        productionErrorLogger()->capture(DroppedSessionsError(1, 2000, false));

        // Envelopes leave in order, so once the captured error's has arrived every earlier one has too.
        QTRY_VERIFY_WITH_TIMEOUT(
            !receivedEnvelopes(*service_).empty() &&
                receivedEnvelopes(*service_).back().event["extra"].contains("Dropped App Sessions"),
            5000);
        const std::vector<ReceivedEnvelope> envelopes = receivedEnvelopes(*service_);
        QCOMPARE(envelopes.size(), std::size_t(2));

        const nlohmann::json& failure = envelopes[0].event;
        QCOMPARE(dumped(failure["exception"]["values"][0]["value"]), dumped("HTTP Client Error with status code: 503"));
        const QString uploadURL = service_->url(QStringLiteral("/api/v1/user_activities")).toString();
        QCOMPARE(dumped(failure["request"]),
                 dumped(nlohmann::json{{"url", uploadURL.toStdString()}, {"method", "POST"}}));
        QCOMPARE(dumped(failure["contexts"]["response"]["status_code"]), dumped(503));

        // The unlisted-totals request left no breadcrumb; the others did, with their status.
        const nlohmann::json& later = envelopes[1].event;
        const QString summaryURL = service_->url(QStringLiteral("/api/v1/user_activities/summary")).toString();
        QCOMPARE(breadcrumbURLs(later), (QStringList{uploadURL, summaryURL}));
        QCOMPARE(dumped(later["breadcrumbs"]["values"][1]["data"]),
                 dumped(nlohmann::json{{"url", summaryURL.toStdString()}, {"method", "GET"}, {"status_code", 404}}));
        for (const ReceivedEnvelope& envelope : envelopes)
            QVERIFY(envelope.logged["body"].get<std::string>().find("unlisted_totals") == std::string::npos);
    }

    void keepsTheLatestBreadcrumbs() {
        for (int index = 0; index <= CrashReporter::maxBreadcrumbs; ++index)
            reporter_->addBreadcrumb(
                {.type = QStringLiteral("http"),
                 .category = QStringLiteral("http"),
                 .timestamp = QDateTime::currentDateTimeUtc(),
                 .data = {{QStringLiteral("url"), QStringLiteral("https://a.test/%1").arg(index)}}});
        productionErrorLogger()->capture(DroppedSessionsError(1, 2000, false));

        QTRY_COMPARE_WITH_TIMEOUT(receivedEnvelopes(*service_).size(), std::size_t(1), 5000);
        const QStringList urls = breadcrumbURLs(receivedEnvelopes(*service_).at(0).event);
        QCOMPARE(urls.size(), CrashReporter::maxBreadcrumbs);
        QCOMPARE(urls.front(), QStringLiteral("https://a.test/1"));
        QCOMPARE(urls.back(), QStringLiteral("https://a.test/100"));
    }

private:
    std::unique_ptr<FakeServiceProcess> service_;
    QString dsn_;
    std::unique_ptr<Configuration> configuration_;
    std::shared_ptr<CrashReporter> reporter_;
};

QTEST_GUILESS_MAIN(CrashReporterTest)
#include "tst_crashreporter.moc"
