#pragma once

#include "tracking/web/AppleScriptService.h"

#include <QStringList>

#include <vector>

namespace tarnwell::testing {

// A script service that makes scripts as the real one does, records compiles, and keeps each execution's
// completion for the test to call (on the main thread, as the real service would on a later turn).
class FakeScriptService final : public ScriptServiceProtocol {
public:
    struct Execution {
        QString browser;
        ScriptCompletion completion;
    };

    int madeScripts = 0;
    QStringList compiledBrowsers;
    std::vector<Execution> executions;

    std::shared_ptr<ScriptLibraryProtocol> makeScript(const QString& source, const ScriptType& type) override {
        ++madeScripts;
        return AppleScriptService().makeScript(source, type);
    }

    void compile(std::shared_ptr<ScriptLibraryProtocol>, const QString& browser,
                 std::shared_ptr<ErrorLoggerProtocol>) override {
        compiledBrowsers << browser;
    }

    void execute(std::shared_ptr<ScriptLibraryProtocol>, const QString& browser, std::shared_ptr<ErrorLoggerProtocol>,
                 ScriptCompletion completion) override {
        executions.push_back({browser, std::move(completion)});
    }
};

} // namespace tarnwell::testing
