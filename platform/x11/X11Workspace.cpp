#include "platform/x11/X11Workspace.h"

#include "platform/x11/LinuxApplicationIdentity.h"

#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace tarnwell {
namespace {

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

template <typename T>
T firstValue(const QByteArray& property) {
    T value{};
    if (property.size() >= qsizetype(sizeof(T)))
        std::memcpy(&value, property.constData(), sizeof(T));
    return value;
}

} // namespace

X11Workspace::X11Workspace(NotificationCenter& notificationCenter)
    : notificationCenter_(notificationCenter), connection_(X11Connection::open()) {
    if (!connection_) {
        qInfo("No X11 display: the workspace reports no frontmost application and no application changes.");
        return;
    }
    activeWindowAtom_ = connection_->atom("_NET_ACTIVE_WINDOW");
    clientListAtom_ = connection_->atom("_NET_CLIENT_LIST");
    gtkApplicationIdAtom_ = connection_->atom("_GTK_APPLICATION_ID");
    utf8StringAtom_ = connection_->atom("UTF8_STRING");
    pidAtom_ = connection_->atom("_NET_WM_PID");

    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &eventMask);
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handle(event); });

    for (const xcb_window_t window : clientList())
        clients_.emplace(window, applicationOf(window));
    const auto active =
        firstValue<xcb_window_t>(connection_->property(connection_->root(), activeWindowAtom_, XCB_ATOM_WINDOW));
    if (active != XCB_WINDOW_NONE)
        frontmost_ = clients_.contains(active) ? clients_.at(active) : applicationOf(active);
}

void X11Workspace::handle(const xcb_generic_event_t& event) {
    if ((event.response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return;
    const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (change.window != connection_->root())
        return;
    if (change.atom == clientListAtom_)
        clientListChanged();
    else if (change.atom == activeWindowAtom_)
        activeWindowChanged();
}

void X11Workspace::activeWindowChanged() {
    const auto active =
        firstValue<xcb_window_t>(connection_->property(connection_->root(), activeWindowAtom_, XCB_ATOM_WINDOW));
    if (active == XCB_WINDOW_NONE)
        return;
    const auto known = clients_.find(active);
    const RunningApplication application = known != clients_.end() ? known->second : applicationOf(active);
    if (application == frontmost_)
        return;
    frontmost_ = application;
    post(WorkspaceNotification::didActivateApplication, application);
}

void X11Workspace::clientListChanged() {
    std::map<xcb_window_t, RunningApplication> clients;
    for (const xcb_window_t window : clientList()) {
        const auto known = clients_.find(window);
        clients.emplace(window, known != clients_.end() ? known->second : applicationOf(window));
    }
    std::vector<RunningApplication> terminated;
    for (const auto& [window, application] : clients_) {
        const bool stillRunning =
            std::ranges::any_of(clients, [&](const auto& client) { return client.second == application; });
        if (!stillRunning && std::ranges::find(terminated, application) == terminated.end())
            terminated.push_back(application);
    }
    clients_ = std::move(clients);
    for (const RunningApplication& application : terminated) {
        if (frontmost_ == application)
            frontmost_.reset();
        post(WorkspaceNotification::didTerminateApplication, application);
    }
}

std::vector<xcb_window_t> X11Workspace::clientList() const {
    const QByteArray list = connection_->property(connection_->root(), clientListAtom_, XCB_ATOM_WINDOW);
    std::vector<xcb_window_t> windows(list.size() / sizeof(xcb_window_t));
    if (!windows.empty())
        std::memcpy(windows.data(), list.constData(), windows.size() * sizeof(xcb_window_t));
    return windows;
}

RunningApplication X11Workspace::applicationOf(xcb_window_t window) const {
    // WM_CLASS holds two Latin-1 strings, each ended by a zero byte: the instance and the class.
    const QList<QByteArray> wmClass = connection_->property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    const QString instance = QString::fromLatin1(wmClass.value(0));
    const QString windowClass = QString::fromLatin1(wmClass.value(1));
    const QString applicationId =
        QString::fromUtf8(connection_->property(window, gtkApplicationIdAtom_, utf8StringAtom_));

    auto entry = applicationId.isEmpty() ? std::nullopt : desktopEntries_.findById(applicationId);
    if (!entry)
        entry = desktopEntries_.findByWindowClass(instance, windowClass);
    if (!entry)
        entry = desktopEntries_.findByExecutable(executableOf(window));

    for (const QString& identity : {entry ? entry->id : QString(), windowClass, instance})
        if (auto known = LinuxApplicationIdentity::knownApplication(identity))
            return *known;
    if (entry)
        return {nonEmpty(entry->name), entry->id};
    return {nonEmpty(windowClass), nonEmpty(windowClass)};
}

QString X11Workspace::executableOf(xcb_window_t window) const {
    const auto pid = firstValue<uint32_t>(connection_->property(window, pidAtom_, XCB_ATOM_CARDINAL));
    if (pid == 0)
        return {};
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

void X11Workspace::post(const QString& name, const RunningApplication& application) {
    notificationCenter_.post({name, {{WorkspaceNotification::applicationKey, QVariant::fromValue(application)}}});
}

} // namespace tarnwell
