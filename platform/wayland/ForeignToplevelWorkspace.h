#pragma once

#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/FrontmostProcess.h"
#include "platform/linux/LiveDesktopEntryIndex.h"
#include "platform/wayland/WaylandConnection.h"
#include "tracking/services/NotificationCenter.h"
#include "tracking/services/WorkspaceProtocol.h"

#include <map>

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace tarnwell {

// The workspace of a Wayland compositor that offers wlroots' foreign-toplevel management (sway, labwc, Wayfire,
// Hyprland...), on the main thread: the frontmost application is the application of the activated toplevel window.
// A toplevel's app id is what the window says of its application, mapped through the desktop entries as a window's
// application id and WM_CLASS are on X11 (an app id is by convention the desktop-file id, and where it is not, it
// plays the part of the WM_CLASS an entry's StartupWMClass names). The active toplevel's title goes only to the browser
// queries, which tell by it which of a browser's windows is in front.
// While focus is on no window the last application stays frontmost; it is forgotten when its last toplevel closes,
// since nothing of it can then receive keys.
// Terminations are never posted: the protocol names no process, and a closing window is no termination (players
// and messengers run on without one). The only applications whose termination the tracking needs, the music
// players, have theirs posted by their MPRIS names.
// Without a Wayland compositor, or one without the protocol, there is no frontmost application and nothing is posted.
class ForeignToplevelWorkspace final : public WorkspaceProtocol {
public:
    // Whether the compositor offers what this workspace needs; for choosing among the session's workspaces.
    static bool isOfferedBy(const WaylandConnection& connection);

    // Learns the toplevels there are (one round trip), without posting. The connection is the desktop's (none without
    // a Wayland compositor) and must outlive the workspace.
    ForeignToplevelWorkspace(WaylandConnection* connection, NotificationCenter& notificationCenter);
    ~ForeignToplevelWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() const override { return frontmost_; }
    // The frontmost application's name and its active window's title, for the browser queries on worker threads, with
    // a number that stands for that window while it lives; the protocol names no process, so its process is always
    // unknown (0).
    std::shared_ptr<const FrontmostProcess> frontmostProcess() const { return frontmostProcess_; }

private:
    // A toplevel as its latest `done` event left it, and what has changed since (applied at the next `done`).
    struct Toplevel {
        // The protocol gives a window no name of its own: its number among the toplevels this workspace has seen.
        quint64 number = 0;
        QString appId;
        QString title;
        bool isActivated = false;
        RunningApplication application;
        std::optional<QString> pendingAppId;
        std::optional<QString> pendingTitle;
        std::optional<bool> pendingActivated;
    };

    static void titleChanged(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title);
    static void appIdChanged(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId);
    static void stateChanged(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states);
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    void follow(zwlr_foreign_toplevel_handle_v1* handle);
    void show(const Toplevel& toplevel);
    RunningApplication applicationOf(const QString& appId) const;

    NotificationCenter& notificationCenter_;
    LiveDesktopEntryIndex desktopEntries_;
    // Null without a compositor that offers the protocol.
    WaylandConnection* connection_;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> toplevels_;
    quint64 toplevelsSeen_ = 0;
    // The toplevel that has focus now; none while focus is on no window.
    zwlr_foreign_toplevel_handle_v1* active_ = nullptr;
    std::optional<RunningApplication> frontmost_;
    std::shared_ptr<FrontmostProcess> frontmostProcess_ = std::make_shared<FrontmostProcess>();
    // False while the constructor learns the state there already is, which is no change to post.
    bool postsChanges_ = false;
};

} // namespace tarnwell
