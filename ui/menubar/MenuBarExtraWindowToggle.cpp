/*
 * Picks which status item's button to click, so the menu-bar window opens or closes as a tray
 * click would.
 */
#include "ui/menubar/MenuBarExtraWindowToggle.h"

#include <algorithm>

namespace tarnwell {

void toggleMenuBarExtraWindow(const std::vector<StatusItem>& statusItems) {
    const auto isReplicant = [](const StatusItem& item) { return item.className.contains(u"Replicant"); };
    std::vector<StatusItem> items;
    std::copy_if(statusItems.begin(), statusItems.end(), std::back_inserter(items),
                 [&](const StatusItem& item) { return !isReplicant(item); });
    // When every item is a Replicant copy, the copies are used rather than nothing.
    if (items.empty())
        items = statusItems;

    std::vector<StatusItemButton*> buttons;
    for (const StatusItem& item : items) {
        if (item.button)
            buttons.push_back(item.button);
    }
    const auto open = std::find_if(buttons.begin(), buttons.end(), [](StatusItemButton* b) { return b->isOn(); });
    if (open != buttons.end())
        (*open)->performClick();
    else if (buttons.size() == 1)
        buttons.front()->performClick();
}

} // namespace tarnwell
