#pragma once

#include <QCoreApplication>
#include <QProcess>

namespace tarnwell::testing {

// A local process for a reported window to belong to, ended by the test.
class WindowProcess {
public:
    WindowProcess() {
        process_.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        process_.waitForStarted();
    }
    ~WindowProcess() { end(); }
    WindowProcess(const WindowProcess&) = delete;
    WindowProcess& operator=(const WindowProcess&) = delete;

    qint64 pid() const { return process_.processId(); }
    // Returns once the process has exited and the event loop has had a turn, in which a watcher of its exit hears.
    void end() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished();
        QCoreApplication::processEvents();
    }

private:
    QProcess process_;
};

} // namespace tarnwell::testing
