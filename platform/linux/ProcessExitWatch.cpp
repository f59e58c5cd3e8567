/*
 * A process id is turned into a pidfd, which becomes readable when the process ends. It is polled
 * at once by hasExited or watched through a socket notifier by onExit, and the watch owns the
 * descriptor until destruction closes it.
 */
#include "platform/linux/ProcessExitWatch.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarnwell {

std::unique_ptr<ProcessExitWatch> ProcessExitWatch::open(qint64 pid) {
    if (pid <= 0)
        return nullptr;
    // With flags 0 the call fails for a process that no longer exists, and the negative result
    // gives no watch.
    const auto pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u));
    if (pidfd < 0)
        return nullptr;
    return std::unique_ptr<ProcessExitWatch>(new ProcessExitWatch(pidfd));
}

ProcessExitWatch::~ProcessExitWatch() {
    // The notifier may be the sender of the signal whose handler destroys this watch.
    if (notifier_) {
        notifier_->setEnabled(false);
        // It is released from the unique_ptr so that the event loop deletes it once its signal has
        // returned.
        notifier_.release()->deleteLater();
    }
    ::close(pidfd_);
}

bool ProcessExitWatch::hasExited() const {
    pollfd exit{pidfd_, POLLIN, 0};
    // A zero timeout returns at once, and 1 ready descriptor means the process has ended.
    return ::poll(&exit, 1, 0) == 1;
}

void ProcessExitWatch::onExit(std::function<void()> exited) {
    notifier_ = std::make_unique<QSocketNotifier>(pidfd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this, exited = std::move(exited)] {
        // It is disabled before the call, so a pidfd that stays readable does not fire again.
        // Nothing touches this after exited(), which may destroy it.
        notifier_->setEnabled(false);
        exited();
    });
}

} // namespace tarnwell
