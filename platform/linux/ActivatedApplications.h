#pragma once

#include "platform/linux/ApplicationProcesses.h"
#include "platform/linux/FrontmostProcess.h"
#include "platform/linux/LinuxApplicationIdentity.h"
#include "platform/linux/LiveDesktopEntryIndex.h"
#include "tracking/services/NotificationCenter.h"
#include "tracking/services/RunningApplication.h"

#include <memory>
#include <optional>

namespace tarnwell {

// The frontmost application of a desktop whose compositor tells us each window it activates (a KWin script, a GNOME
// Shell extension), kept on the main thread. Each reported window is named as the X11 workspace names it (desktop
// entry, then window class; never by its title), an activation is posted when the application changes, and the local
// process behind each reported window is followed until it exits: an application terminates when the last of its
// followed processes ends. A process whose windows were never active is not known here; no session was opened for
// it either, so its end has nothing to close.
class ActivatedApplications final {
public:
    explicit ActivatedApplications(NotificationCenter& notificationCenter);

    std::optional<RunningApplication> frontmost() const { return frontmost_; }
    // The process of the last active window, for the browser queries on worker threads.
    std::shared_ptr<const FrontmostProcess> frontmostProcess() const { return frontmostProcess_; }

    // A window became active, or the active window changed its title. `window.executable` is left empty: it is read
    // from `pid`, the window's local process (0 when unknown or on another host). An application id may end in
    // ".desktop", as GNOME names apps. `title` and `windowId` (what the desktop calls the window; each empty when
    // unknown) go only to the browser queries.
    void windowActivated(LinuxApplicationIdentity::WindowIdentity window, qint64 pid, const QString& title = {},
                         const QString& windowId = {});

private:
    NotificationCenter& notificationCenter_;
    LiveDesktopEntryIndex desktopEntries_;
    ApplicationProcesses processes_;
    // Stays with the last active window's application while focus is on no window.
    std::optional<RunningApplication> frontmost_;
    std::shared_ptr<FrontmostProcess> frontmostProcess_ = std::make_shared<FrontmostProcess>();
};

} // namespace tarnwell
