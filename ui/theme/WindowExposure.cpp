/*
 * Tracks one window's exposed state: setWindow moves an event filter to the new window, and expose
 * events, the window's destruction or a change of window call update, which signals only when the
 * value flips.
 */
#include "ui/theme/WindowExposure.h"

#include <QEvent>

namespace tarnwell {

void WindowExposure::setWindow(QWindow* window) {
    if (window == window_)
        return;
    if (window_) {
        window_->removeEventFilter(this);
        // Dropping every connection from the old window keeps its later destruction from calling
        // update.
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        connect(window_, &QObject::destroyed, this, &WindowExposure::update);
    }
    emit windowChanged();
    update();
}

bool WindowExposure::eventFilter(QObject* watched, QEvent* event) {
    // The window's state has changed by the time the event arrives.
    if (watched == window_ && event->type() == QEvent::Expose)
        update();
    return false;
}

void WindowExposure::update() {
    const bool exposed = window_ && window_->isExposed();
    if (exposed == isExposed_)
        return;
    isExposed_ = exposed;
    emit isExposedChanged();
}

} // namespace tarnwell
