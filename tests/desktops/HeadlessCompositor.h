#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace tarnwell::testing {

// A compositor of the real desktop run headless for one test, with a runtime directory, home and configuration of
// its own, and the Wayland windows the test opens in it. Everything it started ends with it.
class HeadlessCompositor {
public:
    // `program` is started with `arguments` and its socket named `socketName`; `environment` adds to the test's own,
    // and `prepareHome` fills the compositor's home first.
    HeadlessCompositor(const QString& program, const QStringList& arguments, const QString& socketName,
                       const QProcessEnvironment& environment = {},
                       const std::function<void(const QString& home)>& prepareHome = {});
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    // Opens a window whose app id is `appId` in a process of its own; returns its index for closeWindow().
    int openWindow(const QString& appId);
    qint64 windowPid(int index) const { return windows_.at(index)->processId(); }
    // Gives the window another title (it starts as "<app id> window").
    void retitleWindow(int index, const QString& title);
    // Ends the window's process and returns once it has exited.
    void endWindowProcess(int index);
    // Kills the compositor (SIGKILL), as a crash ends it, and returns once it has exited: its clients' connections
    // break at once.
    void kill();
    // The end of the compositor's output so far, for a failure message.
    QByteArray log() const;

    // The program that opens test windows, beside this test.
    static QString windowProgram();

    // The environment of a client of this compositor: its runtime directory and socket.
    QProcessEnvironment clientEnvironment() const;

private:
    QTemporaryDir runtime_;
    QTemporaryDir home_;
    QString socketName_;
    QProcess compositor_;
    std::vector<std::unique_ptr<QProcess>> windows_;
};

} // namespace tarnwell::testing
