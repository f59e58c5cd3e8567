#pragma once

#include "tracking/services/ScriptLibraryProtocol.h"

#include <QThread>

#include <atomic>
#include <exception>

namespace tarnwell::testing {

// A script whose compile and run give what the test set beforehand, and that remembers where and how often it ran.
class FakeScriptLibrary final : public ScriptLibraryProtocol {
public:
    // What compile and execute fill into the error information.
    std::optional<ScriptErrorInfo> errorInfo;
    // What execute returns.
    std::shared_ptr<ScriptLibraryResponseProtocol> reply;
    // When set, compile and execute throw it instead: our own error type or anything else.
    std::exception_ptr thrownError;

    std::atomic<int> compileCount = 0;
    std::atomic<int> executeCount = 0;
    std::atomic<QThread*> lastThread = nullptr;

    bool compile(std::optional<ScriptErrorInfo>& info) override {
        ++compileCount;
        run(info);
        return !errorInfo;
    }

    std::shared_ptr<ScriptLibraryResponseProtocol> execute(std::optional<ScriptErrorInfo>& info) override {
        ++executeCount;
        run(info);
        return reply;
    }

private:
    void run(std::optional<ScriptErrorInfo>& info) {
        lastThread = QThread::currentThread();
        if (thrownError)
            std::rethrow_exception(thrownError);
        info = errorInfo;
    }
};

} // namespace tarnwell::testing
