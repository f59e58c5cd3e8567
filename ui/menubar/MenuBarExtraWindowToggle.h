#pragma once

#include <QString>

#include <vector>

namespace tarnwell {

// The button of a status item: on while its window is open; a click opens or closes that window.
class StatusItemButton {
public:
    virtual ~StatusItemButton() = default;

    virtual bool isOn() const = 0;
    virtual void performClick() = 0;
};

// One status item of this process as the window toggle sees it: the tray icon with its window. A copy that a
// desktop mirrors onto another panel or screen carries "Replicant" in its class name.
struct StatusItem {
    QString className;
    // None when the item has no button.
    StatusItemButton* button = nullptr;
};

// Opens or closes the menu-bar window exactly as a click on the tray icon would: the first item whose button is
// on is clicked (closing its window); otherwise the only button is clicked (opening it). With several buttons none
// of which is on, or none at all, nothing happens. Replicant copies are left out unless only copies exist.
void toggleMenuBarExtraWindow(const std::vector<StatusItem>& statusItems);

} // namespace tarnwell
