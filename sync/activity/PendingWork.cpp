#include "sync/activity/PendingWork.h"

#include <QCoroSignal>

namespace tarnwell {

PendingWork::Hold::Hold(PendingWork& work) : work_(&work) {
    ++work.holds_;
}

PendingWork::Hold::~Hold() {
    if (work_)
        work_->release();
}

void PendingWork::release() {
    if (--holds_ == 0)
        emit settledNow();
}

QCoro::Task<void> PendingWork::settled() {
    const QPointer<PendingWork> self(this);
    // The signal resumes its awaiter on a later turn, by when new work may hold this again.
    while (self && !self->isSettled()) {
        auto settling = qCoro(self.data(), &PendingWork::settledNow);
        co_await std::move(settling);
    }
}

} // namespace tarnwell
