#pragma once

#include "ui/menubar/MenuBarExtraWindowToggle.h"

#include <QPointer>
#include <QWindow>

namespace tarnwell {

// The tray icon's button over the menu-bar window: on while the window is shown; a click hides a shown window and
// shows, raises and activates a hidden one. Main thread only.
class MenuBarExtraButton final : public StatusItemButton {
public:
    explicit MenuBarExtraButton(QWindow* window);

    bool isOn() const override;
    void performClick() override;

private:
    QPointer<QWindow> window_;
};

} // namespace tarnwell
