#pragma once

#include "platform/dbus/OwnedBusName.h"
#include "platform/linux/ActivatedApplications.h"
#include "tracking/services/WorkspaceProtocol.h"

#include <QDBusConnection>
#include <QObject>

namespace tarnwell {

// The workspace of a GNOME session, on the main thread. GNOME Shell tells no other program which window has the
// focus, so our extension (resources/gnome-shell) does: inside the shell it follows the focused window and exports
// an object on the shell's own bus connection with the focused window's application id, class, process and title
// (GetFocus) and a signal for each change (FocusChanged). As titles name pages and documents, the extension tells
// only the owner of our bus name, `listenerName` (ours while this object lives): the signal is sent to it alone and
// GetFocus refuses anyone else. Only the unique name that owns org.gnome.Shell is listened to. Without the
// extension, one warning says how to enable it and no application is tracked, rather than a wrong one; once it is
// enabled, it reports to our name at once, which starts the tracking.
class GnomeShellWorkspace final : public QObject, public WorkspaceProtocol {
    Q_OBJECT

public:
    // The extension as `gnome-extensions` knows it.
    static const QString extensionUuid;
    // The bus name the extension reports to.
    static const QString listenerName;

    // Whether the session's desktop is GNOME: XDG_CURRENT_DESKTOP, a colon-separated list, names GNOME.
    static bool isCurrentDesktop(const QString& xdgCurrentDesktop);

    GnomeShellWorkspace(QDBusConnection sessionBus, NotificationCenter& notificationCenter, QObject* parent = nullptr);

    std::optional<RunningApplication> frontmostApplication() const override { return applications_.frontmost(); }
    std::shared_ptr<const FrontmostProcess> frontmostProcess() const { return applications_.frontmostProcess(); }

private slots:
    // `appId` is the shell's id of the window's application (a desktop file id), empty for a window the shell
    // matched to no desktop file; `pid` is 0 for an unknown or remote process; `title` goes only to the browser
    // queries. Also sent when the focused window's title changes.
    void focusChanged(const QString& appId, const QString& wmClass, const QString& wmClassInstance, int pid,
                      const QString& title);
    void focusAnswered(const QDBusMessage& reply);
    void focusUnanswered(const QDBusError& error);

private:
    ActivatedApplications applications_;
    OwnedBusName listenerName_;
};

} // namespace tarnwell
