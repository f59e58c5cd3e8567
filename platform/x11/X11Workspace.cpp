#include "platform/x11/X11Workspace.h"

#include "platform/linux/ApplicationNotification.h"
#include "platform/linux/LinuxApplicationIdentity.h"
#include "platform/x11/X11Properties.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QtGlobal>

#include <algorithm>
#include <set>

namespace tarnwell {

X11Workspace::X11Workspace(NotificationCenter& notificationCenter)
    : notificationCenter_(notificationCenter), connection_(X11Connection::open()),
      desktopEntries_([this] { desktopEntriesChanged(); }),
      processes_(notificationCenter, [this](const RunningApplication& application) {
          if (frontmost_ == application)
              frontmost_.reset();
      }) {
    if (!connection_) {
        qInfo("No X11 display: the workspace reports no frontmost application and no application changes.");
        return;
    }
    activeWindowAtom_ = connection_->atom("_NET_ACTIVE_WINDOW");
    clientListAtom_ = connection_->atom("_NET_CLIENT_LIST");
    gtkApplicationIdAtom_ = connection_->atom("_GTK_APPLICATION_ID");
    utf8StringAtom_ = connection_->atom("UTF8_STRING");
    pidAtom_ = connection_->atom("_NET_WM_PID");
    hostName_ = X11Properties::hostLabel(QSysInfo::machineHostName().toLocal8Bit());

    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &eventMask);
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handle(event); });

    for (const xcb_window_t window : clientList())
        follow(window);
    activeWindow_ = activeWindow();
    if (activeWindow_ != XCB_WINDOW_NONE)
        frontmost_ =
            clients_.contains(activeWindow_) ? clients_.at(activeWindow_).application : applicationOf(activeWindow_);
    noteFrontmostProcess();
}

void X11Workspace::handle(const xcb_generic_event_t& event) {
    if ((event.response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return;
    const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (change.window == connection_->root()) {
        if (change.atom == clientListAtom_)
            clientListChanged();
        else if (change.atom == activeWindowAtom_)
            activeWindowChanged();
    } else if (change.atom == XCB_ATOM_WM_CLASS || change.atom == gtkApplicationIdAtom_) {
        identityChanged(change.window);
    }
}

void X11Workspace::activeWindowChanged() {
    activeWindow_ = activeWindow();
    if (activeWindow_ == XCB_WINDOW_NONE)
        return;
    const auto known = clients_.find(activeWindow_);
    const RunningApplication application =
        known != clients_.end() ? known->second.application : applicationOf(activeWindow_);
    const bool applicationChanged = application != frontmost_;
    frontmost_ = application;
    // Noted even for the same application: two windows of one browser may belong to two processes (two profiles).
    noteFrontmostProcess();
    if (applicationChanged)
        postApplicationNotification(notificationCenter_, WorkspaceNotification::didActivateApplication, application);
}

void X11Workspace::clientListChanged() {
    const std::vector<xcb_window_t> listed = clientList();
    std::set<qint64> lostWindows;
    for (auto client = clients_.begin(); client != clients_.end();) {
        if (std::ranges::find(listed, client->first) != listed.end()) {
            ++client;
            continue;
        }
        if (client->second.pid != 0)
            lostWindows.insert(client->second.pid);
        client = clients_.erase(client);
    }
    for (const xcb_window_t window : listed)
        if (!clients_.contains(window))
            follow(window);
    for (const qint64 pid : lostWindows)
        windowsGone(pid);
}

// Applications such as Spotify's client show a window first and set its class afterwards.
void X11Workspace::identityChanged(xcb_window_t window) {
    const auto client = clients_.find(window);
    if (client == clients_.end())
        return;
    client->second.application = applicationOf(window);
    processes_.setApplication(client->second.pid, client->second.application);
    if (window != activeWindow_ || client->second.application == frontmost_)
        return;
    frontmost_ = client->second.application;
    noteFrontmostProcess();
    postApplicationNotification(notificationCenter_, WorkspaceNotification::didActivateApplication,
                                client->second.application);
}

// A program started right after its package installed its entry shows its window before the entry is read.
void X11Workspace::desktopEntriesChanged() {
    for (const auto& client : clients_)
        identityChanged(client.first);
}

void X11Workspace::follow(xcb_window_t window) {
    // Listening before reading the identity, so a change made in between arrives as an event.
    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_->get(), window, XCB_CW_EVENT_MASK, &eventMask);
    Client client{applicationOf(window), localPidOf(window)};
    if (client.pid != 0 && !processes_.follow(client.pid, client.application))
        client.pid = 0;
    clients_.insert_or_assign(window, std::move(client));
}

// The windows of a process close with the process, so its exit is usually known by now; a process that keeps
// running without windows (a player in the tray) is followed until it exits.
void X11Workspace::windowsGone(qint64 pid) {
    if (std::ranges::any_of(clients_, [pid](const auto& client) { return client.second.pid == pid; }))
        return;
    if (processes_.hasExited(pid))
        processes_.exited(pid);
    else
        processes_.endAtExit(pid);
}

std::vector<xcb_window_t> X11Workspace::clientList() const {
    return X11Properties::windows(connection_->property(connection_->root(), clientListAtom_, XCB_ATOM_WINDOW));
}

xcb_window_t X11Workspace::activeWindow() const {
    return X11Properties::firstWindow(connection_->property(connection_->root(), activeWindowAtom_, XCB_ATOM_WINDOW));
}

RunningApplication X11Workspace::applicationOf(xcb_window_t window) const {
    const auto [instance, windowClass] =
        X11Properties::wmClass(connection_->property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING));
    const QString applicationId =
        X11Properties::utf8String(connection_->property(window, gtkApplicationIdAtom_, utf8StringAtom_));
    const qint64 pid = localPidOf(window);
    const QString executable =
        pid != 0 ? QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() : QString();
    return LinuxApplicationIdentity::applicationOf({applicationId, instance, windowClass, executable},
                                                   desktopEntries_.current());
}

// _NET_WM_PID names a process of the client's own host; a client of another host (ssh -X) has no process here.
qint64 X11Workspace::localPidOf(xcb_window_t window) const {
    if (!X11Properties::isLocalMachine(connection_->property(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING),
                                       hostName_))
        return 0;
    return X11Properties::firstCardinal(connection_->property(window, pidAtom_, XCB_ATOM_CARDINAL));
}

// The frontmost application with the process of the active window, when that window's client names a local one, and
// the window's id. No title is read: on X11 a browser marks the frame of its focused window ACTIVE itself, which tells
// its windows apart.
void X11Workspace::noteFrontmostProcess() {
    const auto client = clients_.find(activeWindow_);
    frontmostProcess_->set({frontmost_ ? frontmost_->localizedName.value_or(QString()) : QString(),
                            client != clients_.end() ? client->second.pid : 0,
                            {},
                            QString::number(activeWindow_)});
}

} // namespace tarnwell
