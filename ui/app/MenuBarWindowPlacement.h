#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tarnwell {

// What the menu-bar window is placed against when it opens under the tray icon, on the screen it opens on.
struct MenuBarWindowAnchor {
    // Where the tray shows the icon; empty where it does not say (a StatusNotifierItem host never does).
    QRect iconGeometry;
    // Where the user last activated the icon, as the tray host reported it, or else the pointer: what the window is
    // placed by when there is no icon geometry.
    QPoint point;
    QRect screenGeometry;
    // The screen less the panels that reserve an edge of it.
    QRect availableGeometry;
};

// Where the menu-bar window's top-left corner goes: centred under the icon, or above it when the icon sits in the
// lower half of the screen (a bottom panel). Without an icon geometry the window is centred on the anchor's point and
// stands against the panel's edge of the available area, wherever the point is (a menu item above the panel, the
// pointer in the middle of the screen); where no single top or bottom panel reserves an edge, it opens away from the
// point towards the middle of the screen. The window is kept inside the screen's available area, its top-left corner
// first when it is larger than that area.
QPoint menuBarWindowPosition(const MenuBarWindowAnchor& anchor, const QSize& windowSize);

} // namespace tarnwell
