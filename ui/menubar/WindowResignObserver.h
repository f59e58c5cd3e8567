#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

namespace tarnwell {

// Runs `perform` each time its window stops being the user's window: hidden or closed, or, for a menu-like window
// (a tool window, as the window under the tray icon is), deactivated. A normal window stays the user's
// window while the user looks at another one. A loss counts once, whichever of these comes first, until the window is
// shown or activated again. Moving the observer to another window observes only that one; without a window it
// observes nothing. Main thread only.
class WindowResignObserver final : public QObject {
    Q_OBJECT

public:
    explicit WindowResignObserver(QObject* parent = nullptr);

    // Initially an action that does nothing.
    std::function<void()> perform = [] {};

    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);

private:
    void visibleChanged(bool visible);
    void activeChanged();
    void windowLost();
    // Whether losing the focus dismisses the window, as it does a menu.
    static bool isMenuLike(const QWindow& window);

    QPointer<QWindow> window_;
    QMetaObject::Connection activeConnection_;
    QMetaObject::Connection visibleConnection_;
    // True while the window is shown or active and its loss has not yet been reported.
    bool isArmed_ = false;
};

} // namespace tarnwell
