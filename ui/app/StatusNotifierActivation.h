#pragma once

#include <QPoint>

#include <optional>

class QDBusMessage;

namespace tarnwell {

// Where a StatusNotifierItem host last said the user activated the program's tray icon: the host passes the point
// with its Activate, SecondaryActivate and ContextMenu calls, and Qt's item drops it. It is read from Qt D-Bus's
// message spy, which sees each incoming call before it is delivered, so the point is known when the icon's
// activated() signal comes. The spy cannot be removed again: it is added once per process and reports to the one
// recorder that exists. Qt runs the spy in the main thread for calls from other processes, as a host's are, and this
// class lives there.
class StatusNotifierActivation final {
public:
    // Starts recording; at most one recorder exists at a time.
    StatusNotifierActivation();
    ~StatusNotifierActivation();
    StatusNotifierActivation(const StatusNotifierActivation&) = delete;
    StatusNotifierActivation& operator=(const StatusNotifierActivation&) = delete;

    // None until a host has activated the icon. In the host's screen coordinates, which on X11 are the root window's.
    std::optional<QPoint> lastPoint() const { return lastPoint_; }

private:
    static void spy(const QDBusMessage& message);

    std::optional<QPoint> lastPoint_;
};

} // namespace tarnwell
