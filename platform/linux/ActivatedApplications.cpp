#include "platform/linux/ActivatedApplications.h"

#include "platform/linux/ApplicationNotification.h"

#include <QFileInfo>

namespace tarnwell {

ActivatedApplications::ActivatedApplications(NotificationCenter& notificationCenter)
    : notificationCenter_(notificationCenter),
      processes_(notificationCenter, [this](const RunningApplication& application) {
          if (frontmost_ != application)
              return;
          frontmost_.reset();
          frontmostProcess_->set({});
      }) {}

void ActivatedApplications::windowActivated(LinuxApplicationIdentity::WindowIdentity window, qint64 pid,
                                            const QString& title, const QString& windowId) {
    if (window.applicationId.endsWith(QLatin1String(".desktop")))
        window.applicationId.chop(int(qstrlen(".desktop")));
    if (pid > 0)
        window.executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    const RunningApplication application = LinuxApplicationIdentity::applicationOf(window, desktopEntries_.current());
    if (pid > 0) {
        const bool wasFollowed = processes_.isFollowed(pid);
        if (processes_.follow(pid, application) && !wasFollowed)
            processes_.endAtExit(pid);
    }
    frontmostProcess_->set({application.localizedName.value_or(QString()), qMax<qint64>(pid, 0), title, windowId});
    if (application == frontmost_)
        return;
    frontmost_ = application;
    postApplicationNotification(notificationCenter_, WorkspaceNotification::didActivateApplication, application);
}

} // namespace tarnwell
