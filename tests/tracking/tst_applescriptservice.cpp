#include "tests/support/FakeScriptLibrary.h"
#include "tests/support/QueuedWork.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tracking/services/ScriptReply.h"
#include "tracking/web/AppleScriptService.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

struct Delivery {
    std::shared_ptr<ScriptLibraryResponseProtocol> reply;
    std::shared_ptr<const ReportableError> error;
    QThread* thread = nullptr;
};

// Waits for the service's background work, then runs what it handed to the main thread.
void finishWork() {
    QThreadPool::globalInstance()->waitForDone();
    runQueuedWork();
}

QThread* mainThread() {
    return QCoreApplication::instance()->thread();
}

std::optional<int> errorNumber(const ReportableError& error) {
    const auto scriptError = dynamic_cast<const ScriptError*>(&error);
    return scriptError ? scriptError->errorNumber : std::nullopt;
}

} // namespace

class AppleScriptServiceTest : public QObject {
    Q_OBJECT

    AppleScriptService service;
    std::shared_ptr<RecordingErrorLogger> logger;
    std::shared_ptr<FakeScriptLibrary> script;

    // Sets up the script from the current data row: what it fills in, returns or throws.
    void prepareScript() {
        QFETCH(bool, fails);
        QFETCH(std::optional<int>, number);
        QFETCH(bool, throws);
        if (fails)
            script->errorInfo = ScriptErrorInfo{number, ScriptErrorRange{3, 4}};
        if (throws)
            script->thrownError.emplace("Thrown", -2700, std::nullopt);
    }

    void addFailureColumns() {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<std::optional<int>>("number");
        QTest::addColumn<bool>("throws");
    }

private slots:
    void init() {
        logger = std::make_shared<RecordingErrorLogger>();
        script = std::make_shared<FakeScriptLibrary>();
    }

    void execute_data() {
        addFailureColumns();
        QTest::addColumn<bool>("hasReply");
        QTest::addColumn<std::optional<QString>>("replyText");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("errorDomain");

        const std::optional<int> none;
        const std::optional<QString> noText;
        const QString url = "https://example.com/";
        QTest::newRow("success with text") << false << none << false << true << std::optional(url) << false << "";
        QTest::newRow("success without a value") << false << none << false << true << noText << false << "";
        QTest::newRow("success without a reply") << false << none << false << false << noText << false << "";
        for (const int expected : {-600, -609, -1708, -1712, -1719, -1743})
            QTest::addRow("expected %d", expected)
                << true << std::optional(expected) << false << false << noText << false << "ScriptExecutionError";
        QTest::newRow("unexpected -1728")
            << true << std::optional(-1728) << false << false << noText << true << "ScriptExecutionError";
        QTest::newRow("no number is never expected")
            << true << none << false << false << noText << true << "ScriptExecutionError";
        QTest::newRow("filled dictionary with a reply fails")
            << true << std::optional(-1728) << false << true << std::optional(url) << true << "ScriptExecutionError";
        QTest::newRow("thrown error") << false << none << true << false << noText << true << "ScriptExecutionError";
    }
    void execute() {
        QFETCH(bool, hasReply);
        QFETCH(std::optional<QString>, replyText);
        QFETCH(bool, reported);
        QFETCH(QString, errorDomain);
        QFETCH(std::optional<int>, number);
        QFETCH(bool, throws);
        prepareScript();
        if (hasReply)
            script->reply = std::make_shared<ScriptReply>(replyText);

        QList<Delivery> deliveries;
        service.execute(script, "Safari", logger, [&](auto reply, auto error) {
            deliveries.append({std::move(reply), std::move(error), QThread::currentThread()});
        });
        QVERIFY(deliveries.isEmpty()); // returns at once; the completion comes on a later turn
        finishWork();

        QCOMPARE(script->executeCount.load(), 1);
        QVERIFY(script->lastThread.load() != mainThread());
        QCOMPARE(deliveries.size(), 1);
        const Delivery& delivery = deliveries.first();
        QCOMPARE(delivery.thread, mainThread());
        if (errorDomain.isEmpty()) {
            QVERIFY(!delivery.error);
            QCOMPARE(bool(delivery.reply), hasReply);
            if (hasReply)
                QCOMPARE(delivery.reply->stringValue(), replyText);
        } else {
            QVERIFY(!delivery.reply);
            QVERIFY(delivery.error);
            QCOMPARE(delivery.error->domain(), errorDomain);
            QCOMPARE(errorNumber(*delivery.error), throws ? std::optional(-2700) : number);
        }
        QCOMPARE(logger->reports.size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(logger->reports.first().userInfo, delivery.error->errorUserInfo());
    }

    void executionErrorCarriesBrowserAndRange() {
        script->errorInfo = ScriptErrorInfo{-1728, ScriptErrorRange{12, 5}};
        service.execute(script, "Safari", logger, [](auto, auto) {});
        finishWork();

        QCOMPARE(logger->reports.size(), 1);
        const QVariantMap info = logger->reports.first().userInfo;
        QCOMPARE(info.value("Browser"), QVariant("Safari"));
        QCOMPARE(info.value("AppleScript Error Range"), QVariant("{12, 5}"));
    }

    void compile_data() {
        addFailureColumns();
        QTest::addColumn<QString>("reportedDomain");

        const std::optional<int> none;
        QTest::newRow("success") << false << none << false << "";
        QTest::newRow("failure with an execution-expected number")
            << true << std::optional(-1743) << false << "ScriptCompileError";
        QTest::newRow("failure without a number") << true << none << false << "ScriptCompileError";
        QTest::newRow("thrown error") << false << none << true << "ScriptExecutionError";
    }
    void compile() {
        QFETCH(QString, reportedDomain);
        QFETCH(std::optional<int>, number);
        QFETCH(bool, throws);
        prepareScript();

        service.compile(script, "Safari", logger);
        finishWork();

        QCOMPARE(script->compileCount.load(), 1);
        QVERIFY(script->lastThread.load() != mainThread());
        if (reportedDomain.isEmpty()) {
            QVERIFY(logger->reports.isEmpty());
            return;
        }
        QCOMPARE(logger->reports.size(), 1);
        const RecordingErrorLogger::Report& report = logger->reports.first();
        QCOMPARE(report.domain, reportedDomain);
        const auto reportedNumber = report.userInfo.value("AppleScript Error Number");
        QCOMPARE(reportedNumber.isValid() ? std::optional(reportedNumber.toInt()) : std::nullopt,
                 throws ? std::optional(-2700) : number);
    }

    void makeScriptReturnsWhatTheTypeMakes() {
        QString source;
        const auto made = service.makeScript("tell application \"Safari\"", [&](const QString& text) {
            source = text;
            return script;
        });
        QCOMPARE(made, script);
        QCOMPARE(source, QString("tell application \"Safari\""));
    }

    void makeScriptFailsWhenTheTypeYieldsNone() {
        QVERIFY_THROWS_EXCEPTION(ScriptInitializeError,
                                 service.makeScript("x", [](const QString&) { return nullptr; }));
    }

    void makeScriptPassesTheTypesErrorThrough() {
        try {
            service.makeScript("x", [](const QString&) -> std::shared_ptr<ScriptLibraryProtocol> {
                throw ScriptExecutionError("Refused", -1, std::nullopt);
            });
            QFAIL("no error thrown");
        } catch (const ScriptExecutionError& error) {
            QCOMPARE(error.browser, QString("Refused"));
        }
    }
};

QTEST_GUILESS_MAIN(AppleScriptServiceTest)
#include "tst_applescriptservice.moc"
