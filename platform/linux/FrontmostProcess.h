#pragma once

#include <QMutex>
#include <QString>

namespace tarnwell {

// The frontmost window as the workspace last saw it: the name of its application, its local process, its title and
// what the desktop calls it, which together tell a browser's query which of the browser's windows is in front. The
// workspace writes it on the main thread; browser queries read it on worker threads, so each read is one consistent
// whole.
class FrontmostProcess {
public:
    struct Snapshot {
        // The application's name as tracking knows it; empty while no window is frontmost.
        QString applicationName;
        // 0 when the workspace cannot tell (a window of another host, a Wayland compositor that does not say).
        qint64 pid = 0;
        // The window's title as the desktop reports it; empty where the desktop does not say. It only picks the
        // browser window whose own accessible name matches, and is kept nowhere else.
        QString windowTitle;
        // What the desktop calls the window, the same for as long as the window lives, so that a query can tell a
        // window raised in place of another of the same title; empty where the desktop does not say.
        QString windowId;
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
