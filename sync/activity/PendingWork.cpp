#include "sync/activity/PendingWork.h"

namespace tarnwell {

PendingWork::Hold::Hold(PendingWork& work) : work_(&work) {
    ++work.holds_;
}

PendingWork::Hold::~Hold() {
    if (work_)
        work_->release();
}

void PendingWork::release() {
    // Queued: the hold may go inside the work's own coroutine, which must finish before a waiter runs on.
    if (--holds_ == 0)
        QMetaObject::invokeMethod(this, &PendingWork::resumeWaiters, Qt::QueuedConnection);
}

void PendingWork::resumeWaiters() {
    for (const std::coroutine_handle<> waiter : std::exchange(waiters_, {}))
        waiter.resume();
}

QCoro::Task<void> PendingWork::settled() {
    while (!isSettled())
        co_await Waiting{this};
}

} // namespace tarnwell
