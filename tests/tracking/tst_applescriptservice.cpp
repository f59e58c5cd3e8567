/*
 * Tests the service that compiles and runs scripts in the background, using a fake script library
 * set up per data row with filled-in error information, a reply or a thrown exception. Each test
 * calls execute, compile or makeScript and then drains the thread pool and the queued main-thread
 * work with finishWork before it checks anything. For execute, the checks are that the script ran
 * once off the main thread and that the completion arrived once on the main thread with either a
 * reply or an error. For both execute and compile, they cover the error's domain, number and
 * browser and whether the recording logger got a report. init replaces the logger and the fake
 * before each run, while the service member is kept for the whole test object.
 */
#include "tests/support/FakeScriptLibrary.h"
#include "tests/support/QueuedWork.h"
#include "tests/support/RecordingErrorLogger.h"
#include "tracking/services/ScriptReply.h"
#include "tracking/web/AppleScriptService.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

#include <stdexcept>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// One call of execute's completion: the reply and error it was handed and the thread it ran on, so
// the test can check how often, with what and where it was called.
struct Delivery {
    std::shared_ptr<ScriptLibraryResponseProtocol> reply;
    std::shared_ptr<const ReportableError> error;
    QThread* thread = nullptr;
};

// Waits for the service's background work, then runs what it handed to the main thread.
void finishWork() {
    // The pool has to be empty first: a job still running could queue its completion after
    // runQueuedWork had already run, and the delivery would be missed.
    QThreadPool::globalInstance()->waitForDone();
    runQueuedWork();
}

// The thread of the application object, which QTEST_GUILESS_MAIN creates; the tests compare the
// script's thread and the completion's thread against it.
QThread* mainThread() {
    return QCoreApplication::instance()->thread();
}

// Only a ScriptError carries a number. Any other ReportableError gives nullopt, and so does a
// ScriptError whose errorNumber is empty.
std::optional<int> errorNumber(const ReportableError& error) {
    const auto scriptError = dynamic_cast<const ScriptError*>(&error);
    return scriptError ? scriptError->errorNumber : std::nullopt;
}

// What the script throws instead of filling in the error information.
enum class Thrown { nothing, scriptError, standardException, otherValue };

// The number our own thrown error carries.
constexpr int thrownNumber = -2700;

} // namespace

// QTest makes one instance of this class, so the service lives across all tests. The logger and
// the fake script are replaced in init before every test function and every data row.
class AppleScriptServiceTest : public QObject {
    Q_OBJECT

    AppleScriptService service;
    std::shared_ptr<RecordingErrorLogger> logger;
    std::shared_ptr<FakeScriptLibrary> script;

    // Sets up the script from the current data row: what it fills in, returns or throws.
    void prepareScript() {
        // The fails, number and thrown columns must exist, so this may only run in a test whose
        // _data function called addFailureColumns.
        QFETCH(bool, fails);
        QFETCH(std::optional<int>, number);
        QFETCH(Thrown, thrown);
        // When fails is set, the fake gets the row's number (possibly none) with the fixed range
        // {3, 4}. thrown is set independently of it.
        if (fails)
            script->errorInfo = ScriptErrorInfo{number, ScriptErrorRange{3, 4}};
        switch (thrown) {
        case Thrown::nothing:
            break;
        case Thrown::scriptError:
            // The thrown error names "Thrown" as its browser and carries thrownNumber, so execute
            // can tell from the browser whether the delivered error came from this throw or from
            // the filled-in information.
            script->thrownError = std::make_exception_ptr(ScriptExecutionError("Thrown", thrownNumber, std::nullopt));
            break;
        case Thrown::standardException:
            script->thrownError = std::make_exception_ptr(std::runtime_error("bridge failed"));
            break;
        case Thrown::otherValue:
            // A plain int covers a thrown value that is neither a ScriptExecutionError nor a
            // std::exception.
            script->thrownError = std::make_exception_ptr(42);
            break;
        }
    }

    // Rows stream their values in column order, so adding these three first means every row of
    // execute and compile begins with fails, number and thrown.
    void addFailureColumns() {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<std::optional<int>>("number");
        QTest::addColumn<Thrown>("thrown");
    }

    // The number the error passed on or reported carries: our own thrown error keeps its own, an error of any
    // other kind has none.
    static std::optional<int> expectedNumber(Thrown thrown, std::optional<int> number) {
        // For example, a standardException row with number -1728 expects nullopt, and a
        // scriptError row expects -2700 whatever its number.
        switch (thrown) {
        case Thrown::nothing:
            return number;
        case Thrown::scriptError:
            return thrownNumber;
        case Thrown::standardException:
        case Thrown::otherValue:
            return std::nullopt;
        }
        // Reached only for a value outside the four enumerators.
        return number;
    }

private slots:
    void init() {
        logger = std::make_shared<RecordingErrorLogger>();
        script = std::make_shared<FakeScriptLibrary>();
    }

    // After the shared columns come: whether the fake returns a reply, that reply's text, whether
    // the logger must get exactly one report, and the expected error domain, where empty means
    // success.
    void execute_data() {
        addFailureColumns();
        QTest::addColumn<bool>("hasReply");
        QTest::addColumn<std::optional<QString>>("replyText");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("errorDomain");

        const std::optional<int> none;
        const std::optional<QString> noText;
        const QString url = "https://example.com/";
        const Thrown nothing = Thrown::nothing;
        QTest::newRow("success with text") << false << none << nothing << true << std::optional(url) << false << "";
        // noText still gives a reply, but one whose value is absent. The next row gives no reply
        // at all.
        QTest::newRow("success without a value") << false << none << nothing << true << noText << false << "";
        QTest::newRow("success without a reply") << false << none << nothing << false << noText << false << "";
        // Each of these numbers fails the query with an error, but its row expects no report to
        // the logger.
        for (const int expected : {-600, -609, -1708, -1712, -1719, -1743})
            QTest::addRow("expected %d", expected)
                << true << std::optional(expected) << nothing << false << noText << false << "ScriptExecutionError";
        // The same kind of failure with -1728 is both delivered and reported, as is one without
        // any number.
        QTest::newRow("unexpected -1728")
            << true << std::optional(-1728) << nothing << false << noText << true << "ScriptExecutionError";
        QTest::newRow("no number is never expected")
            << true << none << nothing << false << noText << true << "ScriptExecutionError";
        // Filled-in error information outweighs a reply the fake also returns: the completion gets
        // the error and no reply.
        QTest::newRow("filled dictionary with a reply fails")
            << true << std::optional(-1728) << nothing << true << std::optional(url) << true << "ScriptExecutionError";
        // The delivered error keeps the browser and number of the thrown error instead of the name
        // passed to execute.
        QTest::newRow("thrown script error")
            << false << none << Thrown::scriptError << false << noText << true << "ScriptExecutionError";
        // A failure of any other kind still ends the query, as an execution error without a number.
        QTest::newRow("thrown standard exception")
            << false << none << Thrown::standardException << false << noText << true << "ScriptExecutionError";
        QTest::newRow("thrown value of another type")
            << false << none << Thrown::otherValue << false << noText << true << "ScriptExecutionError";
    }
    // Checks one row end to end: setting up the fake, calling execute, draining the work, then
    // checking the single delivery and the logger.
    void execute() {
        QFETCH(bool, hasReply);
        QFETCH(std::optional<QString>, replyText);
        QFETCH(bool, reported);
        QFETCH(QString, errorDomain);
        QFETCH(std::optional<int>, number);
        QFETCH(Thrown, thrown);
        prepareScript();
        if (hasReply)
            script->reply = std::make_shared<ScriptReply>(replyText);

        QList<Delivery> deliveries;
        // Capturing the local list by reference relies on finishWork running the completion before
        // this function returns.
        service.execute(script, "Safari", logger, [&](auto reply, auto error) {
            deliveries.append({std::move(reply), std::move(error), QThread::currentThread()});
        });
        QVERIFY(deliveries.isEmpty()); // returns at once; the completion comes on a later turn
        finishWork();

        // Exactly one script run, off the main thread, and exactly one delivery, on the main
        // thread.
        QCOMPARE(script->executeCount.load(), 1);
        QVERIFY(script->lastThread.load() != mainThread());
        QCOMPARE(deliveries.size(), 1);
        const Delivery& delivery = deliveries.first();
        QCOMPARE(delivery.thread, mainThread());
        // An empty domain means success: no error, and a reply exactly when the fake returned one,
        // with its text unchanged.
        if (errorDomain.isEmpty()) {
            QVERIFY(!delivery.error);
            QCOMPARE(bool(delivery.reply), hasReply);
            if (hasReply)
                QCOMPARE(delivery.reply->stringValue(), replyText);
        } else {
            QVERIFY(!delivery.reply);
            QVERIFY(delivery.error);
            QCOMPARE(delivery.error->domain(), errorDomain);
            QCOMPARE(errorNumber(*delivery.error), expectedNumber(thrown, number));
            // The reference cast throws std::bad_cast unless the error is a ScriptError, so every
            // failure row also requires that type.
            QCOMPARE(dynamic_cast<const ScriptError&>(*delivery.error).browser,
                     thrown == Thrown::scriptError ? "Thrown" : "Safari");
        }
        QCOMPARE(logger->reports.size(), reported ? 1 : 0);
        // The report's user info must equal the delivered error's, so the logger and the caller
        // see the same error.
        if (reported)
            QCOMPARE(logger->reports.first().userInfo, delivery.error->errorUserInfo());
    }

    // A reported execution error's user info names the browser and writes the range as "{location,
    // length}", here {12, 5}.
    void executionErrorCarriesBrowserAndRange() {
        script->errorInfo = ScriptErrorInfo{-1728, ScriptErrorRange{12, 5}};
        service.execute(script, "Safari", logger, [](auto, auto) {});
        finishWork();

        QCOMPARE(logger->reports.size(), 1);
        const QVariantMap info = logger->reports.first().userInfo;
        QCOMPARE(info.value("Browser"), QVariant("Safari"));
        QCOMPARE(info.value("AppleScript Error Range"), QVariant("{12, 5}"));
    }

    // compile has no completion, so its outcome shows only in the logger: an empty reportedDomain
    // means no report at all.
    void compile_data() {
        addFailureColumns();
        QTest::addColumn<QString>("reportedDomain");

        const std::optional<int> none;
        const Thrown nothing = Thrown::nothing;
        QTest::newRow("success") << false << none << nothing << "";
        // -1743 is among the numbers execute does not report, yet a compile failure with it is
        // still reported.
        QTest::newRow("failure with an execution-expected number")
            << true << std::optional(-1743) << nothing << "ScriptCompileError";
        QTest::newRow("failure without a number") << true << none << nothing << "ScriptCompileError";
        // A thrown ScriptExecutionError keeps its own domain under compile. Every other thrown
        // value is reported as a compile error.
        QTest::newRow("thrown script error") << false << none << Thrown::scriptError << "ScriptExecutionError";
        QTest::newRow("thrown standard exception")
            << false << none << Thrown::standardException << "ScriptCompileError";
        QTest::newRow("thrown value of another type") << false << none << Thrown::otherValue << "ScriptCompileError";
    }
    void compile() {
        QFETCH(QString, reportedDomain);
        QFETCH(std::optional<int>, number);
        QFETCH(Thrown, thrown);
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
        // The number is read back from the user info. An absent key becomes nullopt so that it
        // compares with expectedNumber.
        const auto reportedNumber = report.userInfo.value("AppleScript Error Number");
        QCOMPARE(reportedNumber.isValid() ? std::optional(reportedNumber.toInt()) : std::nullopt,
                 expectedNumber(thrown, number));
    }

    // makeScript passes the source text to the factory unchanged and returns the object the
    // factory made.
    void makeScriptReturnsWhatTheTypeMakes() {
        QString source;
        const auto made = service.makeScript("tell application \"Safari\"", [&](const QString& text) {
            source = text;
            return script;
        });
        QCOMPARE(made, script);
        QCOMPARE(source, QString("tell application \"Safari\""));
    }

    // A null result from the factory becomes a ScriptInitializeError.
    void makeScriptFailsWhenTheTypeYieldsNone() {
        QVERIFY_THROWS_EXCEPTION(ScriptInitializeError,
                                 service.makeScript("x", [](const QString&) { return nullptr; }));
    }

    // An error thrown by the factory passes through with its own type and browser field.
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
