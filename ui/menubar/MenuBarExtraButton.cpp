/*
 * Drives the menu-bar window from the tray: on means shown and not minimized, and a click flips
 * that.
 */
#include "ui/menubar/MenuBarExtraButton.h"

namespace tarnwell {

MenuBarExtraButton::MenuBarExtraButton(QWindow* window) : window_(window) {}

bool MenuBarExtraButton::isOn() const {
    return window_ && window_->isVisible() && window_->visibility() != QWindow::Minimized;
}

void MenuBarExtraButton::performClick() {
    if (!window_)
        return;
    if (isOn()) {
        window_->hide();
        return;
    }
    // showNormal also restores a minimized window.
    window_->showNormal();
    window_->raise();
    window_->requestActivate();
}

} // namespace tarnwell
