#include "platform/crash/CrashReporterStart.h"
#include "tests/platform/CrashTestSupport.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

// The client starts in the "Production" environment only, and only there is its DSN read.
class CrashReporterStartTest : public QObject {
    Q_OBJECT

private slots:
    void startsOnlyInProduction_data() {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("dsn"); // null: the configuration has no SENTRY_DSN
        QTest::addColumn<bool>("started");

        QTest::newRow("Production") << "Production"
                                    << "http://key@127.0.0.1:9/1" << true;
        QTest::newRow("production") << "production" << QString() << false;
        QTest::newRow("trailing blank") << "Production " << QString() << false;
        QTest::newRow("Development") << "Development" << QString() << false;
        QTest::newRow("Production, unreadable DSN") << "Production"
                                                    << "not a dsn" << false;
    }
    void startsOnlyInProduction() {
        QFETCH(QString, environment);
        QFETCH(QString, dsn);
        QFETCH(bool, started);
        QStringList stops;
        const auto configuration =
            crashConfiguration({{"ENVIRONMENT", environment.toStdString()},
                                {"SENTRY_DSN", dsn.isNull() ? nlohmann::json() : nlohmann::json(dsn.toStdString())}},
                               &stops);
        // The DSN holds the intake's key: the one line names neither.
        if (dsn == QLatin1String("not a dsn"))
            QTest::ignoreMessage(QtWarningMsg, "The crash reporting DSN cannot be read: errors are not reported.");

        std::shared_ptr<CrashReporter> reporter;
        try {
            reporter = startCrashReporterIfProduction(*configuration);
        } catch (const std::runtime_error&) {
        }

        QCOMPARE(stops, QStringList()); // outside "Production" a missing SENTRY_DSN is never read
        QCOMPARE(reporter != nullptr, started);
    }
};

QTEST_GUILESS_MAIN(CrashReporterStartTest)
#include "tst_crashreporterstart.moc"
