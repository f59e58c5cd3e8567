#pragma once

#include "platform/linux/ProcessExitWatch.h"
#include "tracking/services/NotificationCenter.h"
#include "tracking/services/RunningApplication.h"

#include <functional>
#include <map>
#include <memory>

namespace tarnwell {

// The local processes that showed an application's windows, each with the application of its latest window, followed
// until they exit: an application terminates when the last of its followed processes ends, and its termination is
// posted then. A player's quit is posted by its MPRIS name, which ends with it, so it is not posted twice. Main
// thread.
class ApplicationProcesses final {
public:
    // `terminating` hears each terminated application just before its termination is posted (or would be, for a
    // player), so the frontmost application can be forgotten first.
    ApplicationProcesses(NotificationCenter& notificationCenter,
                         std::function<void(const RunningApplication& application)> terminating);

    // Follows the process from now on, as showing the application; a process followed already now shows it. False
    // when the process cannot be followed (no longer running, or the kernel cannot follow it): it is not followed.
    bool follow(qint64 pid, const RunningApplication& application);
    bool isFollowed(qint64 pid) const { return processes_.contains(pid); }
    // The application a followed process's window shows now; nothing for a process not followed.
    void setApplication(qint64 pid, const RunningApplication& application);
    // Whether the followed process has ended (false for one not followed).
    bool hasExited(qint64 pid) const;
    // The followed process ends at its exit, on a later turn of the main thread (soon when it has ended already).
    void endAtExit(qint64 pid);
    // The followed process has ended: it is forgotten, and its application terminates when no other followed process
    // shows it. Nothing for a process not followed.
    void exited(qint64 pid);

private:
    struct Process {
        RunningApplication application;
        std::unique_ptr<ProcessExitWatch> watch;
    };

    NotificationCenter& notificationCenter_;
    std::function<void(const RunningApplication&)> terminating_;
    std::map<qint64, Process> processes_;
};

} // namespace tarnwell
