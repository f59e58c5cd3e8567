#pragma once

#include <QMutex>
#include <QString>

namespace tarnwell {

// The local process that shows the frontmost window, with the name of its application, as the workspace last saw
// it. The workspace writes it on the main thread; browser queries read it on worker threads, so each read is one
// consistent pair.
class FrontmostProcess {
public:
    struct Snapshot {
        // The application's name as tracking knows it; empty while no window is frontmost.
        QString applicationName;
        // 0 when the workspace cannot tell (a window of another host, a Wayland compositor that does not say).
        qint64 pid = 0;
    };

    void set(Snapshot snapshot) {
        const QMutexLocker lock(&mutex_);
        snapshot_ = std::move(snapshot);
    }

    Snapshot get() const {
        const QMutexLocker lock(&mutex_);
        return snapshot_;
    }

private:
    mutable QMutex mutex_;
    Snapshot snapshot_;
};

} // namespace tarnwell
