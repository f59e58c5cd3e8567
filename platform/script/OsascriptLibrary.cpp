/*
 * scriptType returns a factory that looks up osascript each time a script is made. execute runs
 * that program synchronously with the source on its standard input. A normal exit with code 0
 * gives a reply of its output. A time-out gives timedOutErrorNumber. A failing exit gives what
 * parseErrorOutput reads from the last line of the error output.
 */
#include "platform/script/OsascriptLibrary.h"

#include "tracking/services/ScriptReply.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tarnwell {

ScriptType OsascriptLibrary::scriptType(std::chrono::milliseconds timeout) {
    return [timeout](const QString& source) -> std::shared_ptr<ScriptLibraryProtocol> {
        // The lookup runs per script, so an osascript installed after start-up is found. An empty
        // path gives no script.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("osascript"));
        if (program.isEmpty())
            return nullptr;
        return std::make_shared<OsascriptLibrary>(program, source, timeout);
    };
}

OsascriptLibrary::OsascriptLibrary(QString program, QString source, std::chrono::milliseconds timeout)
    : program_(std::move(program)), source_(std::move(source)), timeout_(timeout) {}

bool OsascriptLibrary::compile(std::optional<ScriptErrorInfo>&) {
    return true;
}

std::shared_ptr<ScriptLibraryResponseProtocol> OsascriptLibrary::execute(std::optional<ScriptErrorInfo>& errorInfo) {
    // Made and used on this worker thread only; the waits below need no event loop.
    QProcess process;
    // No arguments are passed: osascript reads the script from its standard input.
    process.start(program_, {});
    process.write(source_.toUtf8());
    // Closing the channel gives osascript end-of-file, without which it would wait for more source
    // until the time-out.
    process.closeWriteChannel();
    // This is false both on a time-out and when the program never started; the state below tells
    // the two apart.
    if (!process.waitForFinished(static_cast<int>(timeout_.count()))) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            // The wait lets the killed process end before the QProcess goes out of scope.
            process.waitForFinished();
            errorInfo = ScriptErrorInfo{timedOutErrorNumber, std::nullopt};
        } else {
            errorInfo = ScriptErrorInfo{}; // it could not be started
        }
        return nullptr;
    }
    // A crash or a non-zero exit code counts as a script error.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        errorInfo = parseErrorOutput(QString::fromUtf8(process.readAllStandardError()));
        return nullptr;
    }
    return std::make_shared<ScriptReply>(replyText(process.readAllStandardOutput()));
}

std::optional<QString> OsascriptLibrary::replyText(const QByteArray& standardOutput) {
    QString output = QString::fromUtf8(standardOutput);
    // Only one trailing line break goes: "a\n\n" becomes "a\n".
    if (output.endsWith(u'\n'))
        output.chop(1);
    return output.isEmpty() ? std::nullopt : std::optional(output);
}

ScriptErrorInfo OsascriptLibrary::parseErrorOutput(const QString& errorOutput) {
    static const QRegularExpression rangePattern(QStringLiteral("\\A(\\d+):(\\d+):"));
    static const QRegularExpression numberPattern(QStringLiteral("\\((-?\\d+)\\)\\s*\\z"));
    // Whatever the script logged comes first; the error is the last line.
    const QString line = errorOutput.trimmed().section(u'\n', -1);
    ScriptErrorInfo info;
    if (const auto match = rangePattern.match(line); match.hasMatch()) {
        // For "12:20: execution error: x (-5)" the location is 12 and the end is 20, giving the
        // range {12, 8}.
        const qsizetype location = match.captured(1).toLongLong();
        const qsizetype end = match.captured(2).toLongLong();
        // An end before the location gives no range.
        if (end >= location)
            info.errorRange = ScriptErrorRange{location, end - location};
    }
    if (const auto match = numberPattern.match(line); match.hasMatch()) {
        bool ok = false;
        // A number too large for int fails toInt and leaves errorNumber unset.
        const int number = match.captured(1).toInt(&ok);
        if (ok)
            info.errorNumber = number;
    }
    return info;
}

} // namespace tarnwell
