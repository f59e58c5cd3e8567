#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <vector>

namespace tarnwell {

// Counts the work that the end of the program waits for before its final upload: an upload in flight, a sign-out
// under way. Each piece of work holds it for as long as it runs. Main thread only.
class PendingWork final : public QObject {
    Q_OBJECT

public:
    // Held while one piece of work runs; released on every way out of its scope, a destroyed coroutine included.
    class Hold {
    public:
        explicit Hold(PendingWork& work);
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

    private:
        QPointer<PendingWork> work_;
    };

    // Whether nothing is held now.
    bool isSettled() const { return holds_ == 0; }
    // Completes once nothing is held: at once when nothing is, else on a later turn of the main thread after the last
    // hold went, so that the work which released it has finished its own turn. Work that starts meanwhile is waited
    // for too. A wait still running when this object goes never completes.
    QCoro::Task<void> settled();

private:
    // Suspends its coroutine until the next turn after the last hold went.
    struct Waiting {
        PendingWork* work;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { work->waiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    void release();
    void resumeWaiters();

    int holds_ = 0;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace tarnwell
