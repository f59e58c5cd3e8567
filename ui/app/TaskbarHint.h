#pragma once

class QWindow;

namespace tarnwell {

// Keeps a window that is not yet shown out of the desktop's taskbar and pager (EWMH _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER), as a menu is: a tool window alone still has its taskbar button on panels that list
// utility windows (Xfce's). Qt keeps these states when it maps the window. Only X11 has the hint; elsewhere it does
// nothing. Main thread only.
void keepOutOfTaskbar(QWindow& window);

} // namespace tarnwell
