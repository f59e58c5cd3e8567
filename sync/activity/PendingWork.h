#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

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
    // for too. The object must outlive the wait.
    QCoro::Task<void> settled();

signals:
    // The last hold went.
    void settledNow();

private:
    void release();

    int holds_ = 0;
};

} // namespace tarnwell
