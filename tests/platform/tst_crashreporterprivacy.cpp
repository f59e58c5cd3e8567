#include "platform/crash/CrashReporterPrivacy.h"
#include "tests/platform/CrashTestSupport.h"

#include <QTest>

Q_DECLARE_METATYPE(tarnwell::Breadcrumb)

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

Breadcrumb httpBreadcrumb(QVariantMap data) {
    return {.type = QStringLiteral("http"),
            .category = QStringLiteral("http"),
            .timestamp = QDateTime::fromString(QStringLiteral("2024-03-05T13:00:00Z"), Qt::ISODate),
            .data = std::move(data)};
}

} // namespace

// The options that keep tracing and the anonymous unlisted-time report out of the crash reports.
class CrashReporterPrivacyTest : public QObject {
    Q_OBJECT

private slots:
    void configureSetsTheOptions() {
        const auto configuration = crashConfiguration({});
        CrashReporterOptions options;

        CrashReporterPrivacy::configure(options, *configuration);

        QCOMPARE(options.dsn, QStringLiteral("https://public123@intake.test/42"));
        QCOMPARE(options.environment, QStringLiteral("Production"));
        QCOMPARE(options.releaseName, QStringLiteral("1.2.3"));
        QCOMPARE(options.tracePropagationTargets, QStringList());
        QCOMPARE(options.enableNetworkTracking, false);
        QCOMPARE(options.failedRequestTargets.size(), 1);
        QCOMPARE(options.failedRequestTargets[0].pattern(), QStringLiteral(R"(^(?!.*\/api\/v1\/unlisted_totals))"));
        QCOMPARE(options.failedRequestTargets[0].patternOptions(), QRegularExpression::NoPatternOption);
        QVERIFY(options.beforeBreadcrumb);
    }

    void releaseIsNoneWithoutAVersion() {
        const auto configuration = crashConfiguration({{"CFBundleShortVersionString", nullptr}});
        CrashReporterOptions options;

        CrashReporterPrivacy::configure(options, *configuration);

        QCOMPARE(options.releaseName, std::nullopt);
    }

    void failedRequestTarget_data() {
        QTest::addColumn<QString>("rootURL");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("reported");

        const QString root = QStringLiteral("https://tarnwell.test");
        QTest::newRow("upload endpoint") << root << "/api/v1/user_activities" << true;
        QTest::newRow("summary with query") << root << "/api/v1/user_activities/summary?timezone_offset=3600" << true;
        QTest::newRow("unlisted totals") << root << "/api/v1/unlisted_totals" << false;
        QTest::newRow("unlisted totals with query") << root << "/api/v1/unlisted_totals?x=1" << false;
        // Unescaped, ".", "+" and the parentheses would match other text than the path.
        const QString metacharacters = QStringLiteral("https://tarnwell.test/svc.1+(eu)");
        QTest::newRow("metacharacters: upload endpoint") << metacharacters << "/api/v1/user_activities" << true;
        QTest::newRow("metacharacters: unlisted totals") << metacharacters << "/api/v1/unlisted_totals" << false;
    }
    void failedRequestTarget() {
        QFETCH(QString, rootURL);
        QFETCH(QString, path);
        QFETCH(bool, reported);
        const auto configuration = crashConfiguration({{"ROOT_URL", rootURL.toStdString()}});
        CrashReporterOptions options;
        CrashReporterPrivacy::configure(options, *configuration);

        const QString url = QUrl(rootURL + path).toString();

        QCOMPARE(options.failedRequestTargets[0].match(url).hasMatch(), reported);
    }

    void breadcrumbFilter_data() {
        QTest::addColumn<Breadcrumb>("breadcrumb");
        QTest::addColumn<bool>("kept");

        const QString unlisted = QStringLiteral("https://tarnwell.test/api/v1/unlisted_totals");
        QTest::newRow("no data") << httpBreadcrumb({}) << true;
        QTest::newRow("no url") << httpBreadcrumb({{"method", "POST"}, {"note", unlisted}}) << true;
        QTest::newRow("url not a text") << httpBreadcrumb({{"url", QUrl(unlisted)}}) << true;
        QTest::newRow("unlisted totals") << httpBreadcrumb(
                                                {{"url", unlisted}, {"method", "POST"}, {"status_code", 201}})
                                         << false;
        QTest::newRow("path on another host")
            << httpBreadcrumb({{"url", "http://127.0.0.1:1/api/v1/unlisted_totals"}}) << false;
        QTest::newRow("upload endpoint") << httpBreadcrumb({{"url", "https://tarnwell.test/api/v1/user_activities"},
                                                            {"method", "POST"},
                                                            {"status_code", 200}})
                                         << true;
    }
    void breadcrumbFilter() {
        QFETCH(Breadcrumb, breadcrumb);
        QFETCH(bool, kept);
        const auto configuration = crashConfiguration({});
        CrashReporterOptions options;
        CrashReporterPrivacy::configure(options, *configuration);

        const std::optional<Breadcrumb> filtered = options.beforeBreadcrumb(breadcrumb);

        QCOMPARE(filtered.has_value(), kept);
        if (kept)
            QVERIFY(*filtered == breadcrumb);
    }
};

QTEST_GUILESS_MAIN(CrashReporterPrivacyTest)
#include "tst_crashreporterprivacy.moc"
