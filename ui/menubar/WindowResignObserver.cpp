#include "ui/menubar/WindowResignObserver.h"

namespace tarnwell {

WindowResignObserver::WindowResignObserver(QObject* parent) : QObject(parent) {}

void WindowResignObserver::setWindow(QWindow* window) {
    if (window == window_)
        return;
    disconnect(activeConnection_);
    disconnect(visibleConnection_);
    window_ = window;
    isArmed_ = window && (window->isActive() || window->isVisible());
    if (!window)
        return;
    activeConnection_ = connect(window, &QWindow::activeChanged, this, &WindowResignObserver::activeChanged);
    visibleConnection_ = connect(window, &QWindow::visibleChanged, this, &WindowResignObserver::visibleChanged);
}

void WindowResignObserver::visibleChanged(bool visible) {
    // A window shown without ever being activated (a window manager may refuse it the focus) still reports the
    // loss when it is hidden.
    if (visible)
        isArmed_ = true;
    else
        windowLost();
}

void WindowResignObserver::activeChanged() {
    if (window_->isActive())
        isArmed_ = true;
    else if (window_->isVisible() && isMenuLike(*window_))
        windowLost();
}

bool WindowResignObserver::isMenuLike(const QWindow& window) {
    return window.type() == Qt::Tool;
}

void WindowResignObserver::windowLost() {
    if (!isArmed_)
        return;
    isArmed_ = false;
    perform();
}

} // namespace tarnwell
