#pragma once

#include "platform/linux/DesktopEntryIndex.h"
#include "tracking/services/RunningApplication.h"

namespace tarnwell::LinuxApplicationIdentity {

// What a window says about the application it belongs to; any part may be empty.
struct WindowIdentity {
    QString applicationId; // _GTK_APPLICATION_ID, the desktop-file id the application gives itself
    QString instance;      // the two parts of WM_CLASS
    QString windowClass;
    QString executable; // the program the window's process runs, when the window names its process
};

// The name and identifier the tracking code knows a window's application by. The window's own desktop entry, named
// by its application id, its StartupWMClass or a desktop id equal to its class, decides: a browser's web app with an
// entry of its own is that app, although its WM_CLASS names the browser. The supported browsers and music players
// are recognised by that entry's id or StartupWMClass (a desktop-file id, a Flatpak app id or a WM_CLASS, ignoring
// case), else by WM_CLASS. An entry found only because it starts the same program is a guess, which a recognised
// WM_CLASS outweighs. Without an entry, the application is named by WM_CLASS's class, or unknown without one.
RunningApplication applicationOf(const WindowIdentity& window, const DesktopEntryIndex& desktopEntries);

} // namespace tarnwell::LinuxApplicationIdentity
