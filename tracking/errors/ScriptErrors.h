#pragma once

#include "tracking/errors/ReportableError.h"

#include <optional>

namespace tarnwell {

// A script object could not be made from its source.
struct ScriptInitializeError final : ReportableError {
    QString domain() const override;
};

// A span of the script source that a script error points at.
struct ScriptErrorRange {
    qsizetype location = 0;
    qsizetype length = 0;

    bool operator==(const ScriptErrorRange&) const = default;
};

// What compiling or running a browser's query reported. The report carries the query text again, generated from
// the browser's name, so that it shows exactly what was run.
struct ScriptError : ReportableError {
    QString browser;
    std::optional<int> errorNumber;
    std::optional<ScriptErrorRange> errorRange;

    ScriptError(QString browser, std::optional<int> errorNumber, std::optional<ScriptErrorRange> errorRange)
        : browser(std::move(browser)), errorNumber(errorNumber), errorRange(errorRange) {}

    QVariantMap errorUserInfo() const override;
};

struct ScriptCompileError final : ScriptError {
    using ScriptError::ScriptError;
    QString domain() const override;
};

struct ScriptExecutionError final : ScriptError {
    using ScriptError::ScriptError;
    QString domain() const override;
};

} // namespace tarnwell
