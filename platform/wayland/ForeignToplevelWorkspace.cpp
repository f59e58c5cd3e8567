#include "platform/wayland/ForeignToplevelWorkspace.h"

#include "platform/linux/ApplicationNotification.h"
#include "platform/linux/LinuxApplicationIdentity.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QtGlobal>

#include <algorithm>
#include <span>

namespace tarnwell {
namespace {

// Version 3 adds only the parent event, which changes nothing here.
constexpr uint32_t managerVersion = 3;

ForeignToplevelWorkspace& workspaceOf(void* data) {
    return *static_cast<ForeignToplevelWorkspace*>(data);
}

} // namespace

bool ForeignToplevelWorkspace::isOfferedBy(const WaylandConnection& connection) {
    return connection.offers(zwlr_foreign_toplevel_manager_v1_interface);
}

ForeignToplevelWorkspace::ForeignToplevelWorkspace(WaylandConnection* connection,
                                                   NotificationCenter& notificationCenter)
    : notificationCenter_(notificationCenter), connection_(connection) {
    if (!connection_) {
        qInfo("No Wayland display: the workspace reports no frontmost application and no application changes.");
        return;
    }
    manager_ =
        connection_->bind<zwlr_foreign_toplevel_manager_v1>(zwlr_foreign_toplevel_manager_v1_interface, managerVersion);
    if (!manager_) {
        qInfo("The Wayland compositor offers no foreign-toplevel management: the workspace reports no frontmost "
              "application and no application changes.");
        connection_ = nullptr;
        return;
    }
    static const zwlr_foreign_toplevel_manager_v1_listener listener{
        .toplevel = [](void* data, zwlr_foreign_toplevel_manager_v1*,
                       zwlr_foreign_toplevel_handle_v1* handle) { workspaceOf(data).follow(handle); },
        .finished =
            [](void* data, zwlr_foreign_toplevel_manager_v1* manager) {
                zwlr_foreign_toplevel_manager_v1_destroy(manager);
                workspaceOf(data).manager_ = nullptr;
            },
    };
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
    // The compositor announces every toplevel with its state right after the bind.
    connection_->roundTrip();
    postsChanges_ = true;
}

ForeignToplevelWorkspace::~ForeignToplevelWorkspace() {
    for (const auto& [handle, toplevel] : toplevels_)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (manager_) {
        zwlr_foreign_toplevel_manager_v1_stop(manager_);
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    }
    if (connection_)
        connection_->flush();
}

void ForeignToplevelWorkspace::follow(zwlr_foreign_toplevel_handle_v1* handle) {
    static const zwlr_foreign_toplevel_handle_v1_listener listener{
        .title = &titleChanged,
        .app_id = &appIdChanged,
        .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
        .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
        .state = &stateChanged,
        .done = &done,
        .closed = &closed,
        .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
    };
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, this);
    Toplevel toplevel;
    toplevel.number = ++toplevelsSeen_;
    toplevels_.emplace(handle, std::move(toplevel));
}

void ForeignToplevelWorkspace::titleChanged(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title) {
    workspaceOf(data).toplevels_.at(handle).pendingTitle = QString::fromUtf8(title);
}

void ForeignToplevelWorkspace::appIdChanged(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId) {
    workspaceOf(data).toplevels_.at(handle).pendingAppId = QString::fromUtf8(appId);
}

void ForeignToplevelWorkspace::stateChanged(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
    const std::span<const uint32_t> entries(static_cast<const uint32_t*>(states->data),
                                            states->size / sizeof(uint32_t));
    workspaceOf(data).toplevels_.at(handle).pendingActivated =
        std::ranges::find(entries, uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != entries.end();
}

// A toplevel's changes take effect together, so an app id set on the window being activated is that window's.
void ForeignToplevelWorkspace::done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    ForeignToplevelWorkspace& self = workspaceOf(data);
    Toplevel& toplevel = self.toplevels_.at(handle);
    if (toplevel.pendingAppId) {
        toplevel.appId = *std::exchange(toplevel.pendingAppId, std::nullopt);
        toplevel.application = self.applicationOf(toplevel.appId);
    }
    if (toplevel.pendingTitle)
        toplevel.title = *std::exchange(toplevel.pendingTitle, std::nullopt);
    if (toplevel.pendingActivated)
        toplevel.isActivated = *std::exchange(toplevel.pendingActivated, std::nullopt);
    if (toplevel.isActivated) {
        self.active_ = handle;
        self.show(toplevel);
    } else if (self.active_ == handle) {
        self.active_ = nullptr;
    }
}

void ForeignToplevelWorkspace::closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    ForeignToplevelWorkspace& self = workspaceOf(data);
    self.toplevels_.erase(handle);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (self.active_ == handle)
        self.active_ = nullptr;
    if (self.frontmost_ && std::ranges::none_of(self.toplevels_, [&](const auto& toplevel) {
            return toplevel.second.application == *self.frontmost_;
        })) {
        self.frontmost_.reset();
        self.frontmostProcess_->set({});
    }
}

// Also for a title change of the active toplevel (a tab switch), which the browser queries follow.
void ForeignToplevelWorkspace::show(const Toplevel& toplevel) {
    const RunningApplication& application = toplevel.application;
    frontmostProcess_->set(
        {application.localizedName.value_or(QString()), 0, toplevel.title, QString::number(toplevel.number)});
    if (application == frontmost_)
        return;
    frontmost_ = application;
    if (postsChanges_)
        postApplicationNotification(notificationCenter_, WorkspaceNotification::didActivateApplication, application);
}

// The app id stands for both the application id and the WM_CLASS of an X11 window: it is looked up as a desktop-file
// id first, then as a StartupWMClass or an id that differs only in case, and names the application itself when no
// entry has it. An empty app id is an unknown application.
RunningApplication ForeignToplevelWorkspace::applicationOf(const QString& appId) const {
    return LinuxApplicationIdentity::applicationOf({appId, appId, appId, {}}, desktopEntries_.current());
}

} // namespace tarnwell
