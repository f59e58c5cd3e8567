#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace tarnwell {

// One local process, followed through a pidfd until it exits. A pidfd refers to that very process, so a process id
// reused after the exit never stands in for it. Lives on the main thread.
class ProcessExitWatch final {
public:
    // None when no such process runs here any more, or when the kernel cannot follow it (no pidfd before Linux 5.3).
    static std::unique_ptr<ProcessExitWatch> open(qint64 pid);

    ProcessExitWatch(const ProcessExitWatch&) = delete;
    ProcessExitWatch& operator=(const ProcessExitWatch&) = delete;
    ~ProcessExitWatch();

    // True once the process has ended, whether or not its parent has reaped it yet.
    bool hasExited() const;
    // Calls `exited` on the main thread when the process ends; the call may destroy this watch.
    void onExit(std::function<void()> exited);

private:
    explicit ProcessExitWatch(int pidfd) : pidfd_(pidfd) {}

    int pidfd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tarnwell
