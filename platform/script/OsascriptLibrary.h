#pragma once

#include "tracking/services/ScriptLibraryProtocol.h"

#include <chrono>

namespace tarnwell {

// A script run by an osascript program: the source goes to its standard input, the result comes from its standard
// output, and an error's number and range from its error output.
class OsascriptLibrary final : public ScriptLibraryProtocol {
public:
    // What a run that has to be killed after its time-out reports: AppleScript's "the event timed out".
    static constexpr int timedOutErrorNumber = -1712;
    static constexpr std::chrono::milliseconds defaultTimeout{10'000};

    // Makes scripts run by the osascript program on the PATH at the time each script is made, and none when there
    // is no such program.
    static ScriptType scriptType(std::chrono::milliseconds timeout = defaultTimeout);

    OsascriptLibrary(QString program, QString source, std::chrono::milliseconds timeout);

    // osascript has no separate compile step: the source is compiled when it runs, so this succeeds at once.
    bool compile(std::optional<ScriptErrorInfo>& errorInfo) override;
    // Blocks the calling thread until the program ends or is killed after the time-out.
    std::shared_ptr<ScriptLibraryResponseProtocol> execute(std::optional<ScriptErrorInfo>& errorInfo) override;

    // Reads the last line of osascript's error output, "<location>:<end>: execution error: <message> (<number>)".
    static ScriptErrorInfo parseErrorOutput(const QString& errorOutput);
    // The text of a successful run's standard output without the line break osascript ends it with; none when
    // nothing else is left.
    static std::optional<QString> replyText(const QByteArray& standardOutput);

private:
    QString program_;
    QString source_;
    std::chrono::milliseconds timeout_;
};

} // namespace tarnwell
