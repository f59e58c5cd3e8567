#pragma once

namespace tarnwell {

// Keeps what is typed into a masked text input (a password field) off the accessibility bus, which any program of
// the desktop session may read. Qt Quick publishes such an input's text in clear, and sends it in its text-change
// events; once installed, the input is published as TextInputAccessible (its text the mask characters), and
// every text-change event from it carries mask characters in place of the characters typed. Its focus and caret
// events go on as they are: they come from the masked object. Called once, after the application object is made.
void installMaskedTextAccessibility();

} // namespace tarnwell
