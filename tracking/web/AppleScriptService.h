#pragma once

#include "tracking/services/ScriptServiceProtocol.h"

#include <QSet>

namespace tarnwell {

// Runs the browsers' queries on the global thread pool and hands reports and results back to the main thread.
// Holds no state.
class AppleScriptService final : public ScriptServiceProtocol {
public:
    // Execution failures that say only that the browser could not answer now (not running, quit, no window, timed
    // out, did not understand, or the user refused Automation access): passed on, never reported.
    static const QSet<int>& expectedErrorNumbers();

    std::shared_ptr<ScriptLibraryProtocol> makeScript(const QString& source, const ScriptType& type) override;
    // Every compile failure is reported, the expected numbers included.
    void compile(std::shared_ptr<ScriptLibraryProtocol> script, const QString& browser,
                 std::shared_ptr<ErrorLoggerProtocol> errorLogger) override;
    // Completes exactly once, whatever the script throws: a failure that is not a script error arrives as an
    // execution error without a number.
    void execute(std::shared_ptr<ScriptLibraryProtocol> script, const QString& browser,
                 std::shared_ptr<ErrorLoggerProtocol> errorLogger, ScriptCompletion completion) override;
};

} // namespace tarnwell
