#pragma once

namespace tarnwell {

// Has Qt Quick draw the windows with the processor instead of a graphics driver. Called before the application
// object is made. The menu-bar window is small and mostly still, so the processor draws it in no time a user
// notices; a GPU driver, once loaded, stays in the tray program for the rest of the day (Mesa's with LLVM is about
// 100 MB), although the window is shown for seconds at a time.
void useSoftwareRendering();

} // namespace tarnwell
