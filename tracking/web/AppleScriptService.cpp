#include "tracking/web/AppleScriptService.h"

#include "tracking/services/MainThread.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <tuple>

namespace tarnwell {

namespace {

void runInBackground(std::function<void()> work) {
    // Nobody waits for the work: its outcome comes back on the main thread.
    std::ignore = QtConcurrent::run(std::move(work));
}

// The ReportableError being handled, shared. Only to be called from a handler that caught a ReportableError. The
// pointer aims into the exception object, which the exception_ptr it shares ownership with keeps alive.
std::shared_ptr<const ReportableError> caughtError() {
    const auto thrown = std::make_shared<std::exception_ptr>(std::current_exception());
    try {
        std::rethrow_exception(*thrown);
    } catch (const ReportableError& error) {
        return {thrown, &error};
    }
}

} // namespace

const QSet<int>& AppleScriptService::expectedErrorNumbers() {
    static const QSet<int> numbers{-600, -609, -1708, -1712, -1719, -1743};
    return numbers;
}

std::shared_ptr<ScriptLibraryProtocol> AppleScriptService::makeScript(const QString& source, const ScriptType& type) {
    auto script = type(source);
    if (!script)
        throw ScriptInitializeError();
    return script;
}

void AppleScriptService::compile(std::shared_ptr<ScriptLibraryProtocol> script, const QString& browser,
                                 std::shared_ptr<ErrorLoggerProtocol> errorLogger) {
    runInBackground([script = std::move(script), browser, errorLogger = std::move(errorLogger)] {
        std::shared_ptr<const ReportableError> error;
        std::optional<ScriptErrorInfo> errorInfo;
        try {
            script->compile(errorInfo);
            if (errorInfo)
                error =
                    std::make_shared<const ScriptCompileError>(browser, errorInfo->errorNumber, errorInfo->errorRange);
        } catch (const ReportableError&) {
            error = caughtError();
        } catch (...) {
            // A failure of a kind the script layer does not describe: reported as a compile failure without a
            // number, rather than lost on the worker thread.
            error = std::make_shared<const ScriptCompileError>(browser, std::nullopt, std::nullopt);
        }
        if (error)
            postToMainThread([error, errorLogger] { errorLogger->capture(*error); });
    });
}

void AppleScriptService::execute(std::shared_ptr<ScriptLibraryProtocol> script, const QString& browser,
                                 std::shared_ptr<ErrorLoggerProtocol> errorLogger, ScriptCompletion completion) {
    runInBackground([script = std::move(script), browser, errorLogger = std::move(errorLogger),
                     completion = std::move(completion)]() mutable {
        std::shared_ptr<ScriptLibraryResponseProtocol> reply;
        std::shared_ptr<const ReportableError> error;
        bool expected = false;
        std::optional<ScriptErrorInfo> errorInfo;
        try {
            reply = script->execute(errorInfo);
            if (errorInfo) {
                reply = nullptr;
                error = std::make_shared<const ScriptExecutionError>(browser, errorInfo->errorNumber,
                                                                     errorInfo->errorRange);
                expected = errorInfo->errorNumber && expectedErrorNumbers().contains(*errorInfo->errorNumber);
            }
        } catch (const ReportableError&) {
            error = caughtError();
        } catch (...) {
            // Any other failure still ends this query, so that the caller hears back and polls the browser again;
            // without a number it is never an expected one.
            error = std::make_shared<const ScriptExecutionError>(browser, std::nullopt, std::nullopt);
        }
        postToMainThread([reply = std::move(reply), error = std::move(error), expected,
                          errorLogger = std::move(errorLogger), completion = std::move(completion)] {
            if (error && !expected)
                errorLogger->capture(*error);
            completion(reply, error);
        });
    });
}

} // namespace tarnwell
