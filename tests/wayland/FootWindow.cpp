/*
 * Drives the test's sway through external programs: swaymsg for commands and the tree, wtype for
 * key presses, and foot for windows. run returns a program's output only after a normal exit with
 * code 0 within ten seconds. A FootWindow's window is found in sway's tree by the process id of
 * its foot client. The same id serves as the criteria of its focus and close commands.
 */
#include "tests/wayland/FootWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

namespace tarnwell::testing {
namespace {

// Runs the program and waits for it; its standard output, none when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program still running after ten seconds is killed and waited for, so no child outlives the
    // call.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// Searches depth-first through tiled and floating children and returns the first node whose pid
// matches, or none.
std::optional<QJsonObject> findWindowOf(const QJsonObject& node, qint64 pid) {
    if (node.value(QStringLiteral("pid")).toInteger() == pid)
        return node;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (std::optional<QJsonObject> found = findWindowOf(child.toObject(), pid))
                return found;
    return std::nullopt;
}

} // namespace

bool runSwaymsg(const QStringList& arguments) {
    return run(QStringLiteral("swaymsg"), arguments).has_value();
}

std::optional<QJsonObject> swayWindowOf(qint64 pid) {
    const auto tree = run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!tree)
        return std::nullopt;
    return findWindowOf(QJsonDocument::fromJson(*tree).object(), pid);
}

bool focusNoWindow() {
    return runSwaymsg({QStringLiteral("workspace"), QStringLiteral("empty")});
}

bool typeKey() {
    return run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Escape")}).has_value();
}

FootWindow::FootWindow(const QString& appId, const QString& title) {
    // cat waits for input that never comes: the window stays until it is closed.
    process_.start(QStringLiteral("foot"),
                   {QStringLiteral("--app-id"), appId, QStringLiteral("--title"), title, QStringLiteral("cat")});
}

FootWindow::~FootWindow() {
    process_.kill();
    process_.waitForFinished();
}

bool FootWindow::waitUntilShown() {
    // Polls sway's tree for up to ten seconds until a node with foot's pid appears.
    return process_.waitForStarted() &&
           QTest::qWaitFor([this] { return swayWindowOf(process_.processId()).has_value(); }, 10000);
}

bool FootWindow::focus() const {
    return runSwaymsg({criteria(), QStringLiteral("focus")});
}

bool FootWindow::close() {
    // kill only asks the client to close; waiting for foot to exit confirms that the window is
    // gone.
    return runSwaymsg({criteria(), QStringLiteral("kill")}) && process_.waitForFinished(10000);
}

QString FootWindow::criteria() const {
    return QStringLiteral("[pid=%1]").arg(process_.processId());
}

} // namespace tarnwell::testing
