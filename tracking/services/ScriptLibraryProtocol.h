#pragma once

#include "tracking/errors/ScriptErrors.h"
#include "tracking/services/ScriptLibraryResponseProtocol.h"

#include <functional>
#include <memory>

namespace tarnwell {

// What a failed compile or run tells about itself; each part may be missing.
struct ScriptErrorInfo {
    std::optional<int> errorNumber;
    std::optional<ScriptErrorRange> errorRange;
};

// A script object made from source text. It is compiled and run on worker threads, not on the thread that made it.
class ScriptLibraryProtocol {
public:
    virtual ~ScriptLibraryProtocol() = default;

    // Fills `errorInfo` when the compile failed; the result is informative only.
    virtual bool compile(std::optional<ScriptErrorInfo>& errorInfo) = 0;
    // Runs the script (compiling it first if needed). Fills `errorInfo` when the run failed, and that alone decides
    // failure, whatever reply comes back. May throw a ReportableError-derived error instead.
    virtual std::shared_ptr<ScriptLibraryResponseProtocol> execute(std::optional<ScriptErrorInfo>& errorInfo) = 0;
};

// Makes a script object from its source: nullptr when the source is refused. May throw a ReportableError-derived
// error instead.
using ScriptType = std::function<std::shared_ptr<ScriptLibraryProtocol>(const QString& source)>;

} // namespace tarnwell
