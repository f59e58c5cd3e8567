#pragma once

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <cstdint>

namespace tarnwell {

// Tells whether the desktop has a tray that could show the program's icon, and when one appears: a StatusNotifierItem
// host (registered with the session bus's StatusNotifierWatcher) or, on X11, an XEmbed tray (the owner of the
// screen's _NET_SYSTEM_TRAY_S<n> selection, which announces itself with a MANAGER message on the root window). It
// follows the watcher's signals and the X server's events, never polling. Qt decides once per process whether a
// StatusNotifierItem host exists, when the first tray icon is made or the tray is first asked for, so nothing may
// touch QSystemTrayIcon before this has reported a host. Main thread only.
class TrayHostWatcher final : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Asks the bus and the X server once, at once, so that a tray present at start is known before the first window.
    explicit TrayHostWatcher(QDBusConnection bus, QObject* parent = nullptr);
    ~TrayHostWatcher() override;

    bool hasHost() const { return hasHost_; }

signals:
    // Once, when the first tray host is seen after start.
    void hostAppeared();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Whether the StatusNotifierWatcher on the bus has a host registered, asked without waiting.
    Q_SLOT void askStatusNotifierWatcher();
    bool statusNotifierHostRegistered();
    bool xembedTrayOwned();
    void hostFound();

    QDBusConnection bus_;
    QDBusServiceWatcher serviceWatcher_;
    // The X11 tray selection and the MANAGER message's type; none without an X11 display.
    std::uint32_t traySelection_ = 0;
    std::uint32_t managerAtom_ = 0;
    bool hasHost_ = false;
};

} // namespace tarnwell
