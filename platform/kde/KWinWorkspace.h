#pragma once

#include "platform/dbus/OwnedBusName.h"
#include "platform/kde/KWinScript.h"
#include "platform/linux/ActivatedApplications.h"
#include "tracking/services/WorkspaceProtocol.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>

namespace tarnwell {

// The workspace of a KDE Plasma session, on the main thread. KWin itself reports each window it activates: our
// script (resources/kwin), loaded into KWin at start, calls WindowActivated on this object under our bus name with
// the window's desktop file name, class, process, caption and id. Only the unique name that owns org.kde.KWin may call
// it; a call from anyone else is refused and changes nothing. The script is loaded again into a KWin that replaces the
// running one, and unloaded when this object goes. Without KWin on the bus there is no frontmost application and
// nothing is posted.
class KWinWorkspace final : public QObject, protected QDBusContext, public WorkspaceProtocol {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tarnwell.Tarnwell.KWin")

public:
    // Where the script calls: this bus name (ours while this object lives), this path.
    static const QString busName;
    static const QString objectPath;

    // Whether the session's desktop is KDE Plasma: XDG_CURRENT_DESKTOP, a colon-separated list, names KDE.
    static bool isCurrentDesktop(const QString& xdgCurrentDesktop);
    // The script installed beside the executable (share/<app id>/kwin/focus-reporter.js), as in the build tree.
    static QString installedScriptPath();

    KWinWorkspace(QDBusConnection sessionBus, const QString& scriptPath, NotificationCenter& notificationCenter,
                  QObject* parent = nullptr);
    ~KWinWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() const override { return applications_.frontmost(); }
    std::shared_ptr<const FrontmostProcess> frontmostProcess() const { return applications_.frontmostProcess(); }

public slots:
    // Called over D-Bus by the script for each activated window, and again when the active window's caption changes;
    // `pid` is the window's process in decimal, "0" when unknown. KWin 5.27 tells scripts no window's host, so an X11
    // window of another host (ssh -X) names a process id of that host, which may be followed here by mistake. The
    // caption and `windowId`, KWin's lasting id of the window (its internalId), go only to the browser queries.
    Q_SCRIPTABLE void WindowActivated(const QString& desktopFileName, const QString& resourceClass,
                                      const QString& resourceName, const QString& pid, const QString& caption,
                                      const QString& windowId);

private slots:
    void kwinOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void kwinOwnerFound(const QDBusMessage& reply);
    void kwinMissing(const QDBusError& error);

private:
    void trustKWin(const QString& uniqueName);

    QDBusConnection bus_;
    ActivatedApplications applications_;
    KWinScript script_;
    QDBusServiceWatcher kwinWatcher_;
    OwnedBusName busName_;
    // The unique name that owns org.kde.KWin now; empty while nobody does or before the bus has answered.
    QString kwinOwner_;
};

} // namespace tarnwell
