/*
 * Runs a desktop compositor as a child process for one test, in a private runtime directory and
 * home, and runs test windows as further child processes that reach it through
 * clientEnvironment(). The constructor builds the compositor's environment from the test's own,
 * strips the display variables so the compositor does not attach to the session the test runs in,
 * then lets the caller's variables override. Windows are kept in order of opening, and that index
 * is the handle every other window method takes. The destructor ends every window before the
 * compositor.
 */
#include "tests/desktops/HeadlessCompositor.h"

#include <QCoreApplication>
#include <QFile>

namespace tarnwell::testing {

HeadlessCompositor::HeadlessCompositor(const QString& program, const QStringList& arguments, const QString& socketName,
                                       const QProcessEnvironment& environment,
                                       const std::function<void(const QString& home)>& prepareHome)
    : socketName_(socketName) {
    // prepareHome runs before the start so that whatever it writes into the home is in place when
    // the compositor first reads it.
    if (prepareHome)
        prepareHome(home_.path());
    // The XDG base directory specification requires XDG_RUNTIME_DIR to be accessible only to its
    // owner, so the directory is narrowed to owner-only before the compositor sees it.
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment compositorEnvironment = QProcessEnvironment::systemEnvironment();
    // Without these the compositor could take the test's own Wayland or X display as its parent,
    // and the test's platform choice would carry over.
    compositorEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    compositorEnvironment.remove(QStringLiteral("DISPLAY"));
    compositorEnvironment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    compositorEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    compositorEnvironment.insert(QStringLiteral("HOME"), home_.path());
    compositorEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/.config"));
    compositorEnvironment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.path() + QStringLiteral("/.cache"));
    // The test's own applications first, then the system's data, which the compositor needs for itself.
    compositorEnvironment.insert(QStringLiteral("XDG_DATA_DIRS"), qEnvironmentVariable("XDG_DATA_DIRS") +
                                                                      QStringLiteral(":/usr/local/share:/usr/share"));
    // Inserted after the defaults, so a caller's variable of the same name replaces the value set
    // above.
    compositorEnvironment.insert(environment);
    compositor_.setProcessEnvironment(compositorEnvironment);
    // Into a file: a pipe nobody reads fills up and stops a chatty compositor.
    compositor_.setProcessChannelMode(QProcess::MergedChannels);
    // The file lives in the temporary home, which is where log() reads it back from.
    compositor_.setStandardOutputFile(home_.filePath(QStringLiteral("compositor.log")));
    compositor_.start(program, arguments);
    compositor_.waitForStarted();
}

HeadlessCompositor::~HeadlessCompositor() {
    // endWindowProcess returns at once for a process that is not running, so windows a test has
    // already ended are skipped here.
    for (std::size_t index = 0; index < windows_.size(); ++index)
        endWindowProcess(int(index));
    // SIGTERM first so the compositor can shut down; if it has not exited within waitForFinished's
    // default 30 seconds, it is killed.
    compositor_.terminate();
    if (!compositor_.waitForFinished())
        compositor_.kill();
}

int HeadlessCompositor::openWindow(const QString& appId) {
    auto window = std::make_unique<QProcess>();
    window->setProcessEnvironment(clientEnvironment());
    window->setProcessChannelMode(QProcess::ForwardedChannels);
    window->start(windowProgram(), {appId});
    window->waitForStarted();
    windows_.push_back(std::move(window));
    // The index is the window's position in windows_; nothing here removes entries, so an index
    // stays valid after its process ends.
    return int(windows_.size()) - 1;
}

void HeadlessCompositor::retitleWindow(int index, const QString& title) {
    // The title goes to the window process's standard input as one newline-ended line; at() throws
    // std::out_of_range for an index never returned by openWindow.
    windows_.at(index)->write((title + QLatin1Char('\n')).toUtf8());
}

void HeadlessCompositor::endWindowProcess(int index) {
    QProcess& window = *windows_.at(index);
    if (window.state() == QProcess::NotRunning)
        return;
    window.kill();
    window.waitForFinished();
}

void HeadlessCompositor::kill() {
    compositor_.kill();
    compositor_.waitForFinished();
}

QByteArray HeadlessCompositor::log() const {
    QFile log(home_.filePath(QStringLiteral("compositor.log")));
    // right(8000) keeps at most the last 8000 bytes, so a 20000-byte log yields bytes 12000
    // onward; a missing or unreadable file yields an empty array.
    return log.open(QIODevice::ReadOnly) ? log.readAll().right(8000) : QByteArray();
}

QString HeadlessCompositor::windowProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/wayland-window");
}

QProcessEnvironment HeadlessCompositor::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A Wayland client finds its socket at $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY, here the
    // compositor's runtime directory and socket name; DISPLAY is removed so a client does not fall
    // back to an X server.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName_);
    return environment;
}

} // namespace tarnwell::testing
