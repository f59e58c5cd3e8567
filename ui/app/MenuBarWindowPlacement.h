#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tarnwell {

// Where the menu-bar window's top-left corner goes: centred under the tray icon, or above it when the icon sits in
// the lower half of the screen (a bottom panel); at the pointer when the tray reports no geometry for its icon (a
// StatusNotifierItem host never does). The window is kept inside the screen's available area, its top-left corner
// first when it is larger than that area.
QPoint menuBarWindowPosition(const QRect& iconGeometry, const QSize& windowSize, const QRect& availableGeometry,
                             const QPoint& pointer);

} // namespace tarnwell
