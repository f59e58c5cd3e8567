#pragma once

namespace tarnwell {

// Publishes a disabled control as disabled. Qt Quick 6.4 publishes every item as enabled and sensitive, so a screen
// reader offers a control the user sees greyed out (the Log In button before both fields hold enough) as one to
// press. Once installed, an item is published as Qt Quick publishes it, except that a disabled item (its own enabled
// flag or its parent's) is disabled and not focusable, and assistive technologies are told when that changes. Text
// inputs are left to their own factory. Called once, after the application object is made and before the window is.
void installEnabledStateAccessibility();

} // namespace tarnwell
