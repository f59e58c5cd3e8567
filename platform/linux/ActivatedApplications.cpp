#include "platform/linux/ActivatedApplications.h"

#include "platform/dbus/MprisNotificationCenter.h"

#include <QFileInfo>

#include <algorithm>

namespace tarnwell {

ActivatedApplications::ActivatedApplications(NotificationCenter& notificationCenter)
    : notificationCenter_(notificationCenter) {}

void ActivatedApplications::windowActivated(LinuxApplicationIdentity::WindowIdentity window, qint64 pid) {
    if (window.applicationId.endsWith(QLatin1String(".desktop")))
        window.applicationId.chop(int(qstrlen(".desktop")));
    if (pid > 0)
        window.executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    const RunningApplication application = LinuxApplicationIdentity::applicationOf(window, desktopEntries_);
    if (pid > 0)
        follow(pid, application);
    frontmostProcess_->set({application.localizedName.value_or(QString()), qMax<qint64>(pid, 0)});
    if (application == frontmost_)
        return;
    frontmost_ = application;
    post(WorkspaceNotification::didActivateApplication, application);
}

void ActivatedApplications::follow(qint64 pid, const RunningApplication& application) {
    auto process = processes_.find(pid);
    if (process == processes_.end()) {
        auto watch = ProcessExitWatch::open(pid);
        if (!watch)
            return;
        watch->onExit([this, pid] { processExited(pid); });
        process = processes_.emplace(pid, Process{application, std::move(watch)}).first;
    }
    process->second.application = application;
}

// An application with more than one process terminates with the last of them. A player's quit is posted by its
// MPRIS name, which ends with it, so it is not posted twice.
void ActivatedApplications::processExited(qint64 pid) {
    const auto exited = processes_.extract(pid);
    if (exited.empty())
        return;
    const RunningApplication& application = exited.mapped().application;
    if (std::ranges::any_of(processes_, [&](const auto& other) { return other.second.application == application; }))
        return;
    if (frontmost_ == application) {
        frontmost_.reset();
        frontmostProcess_->set({});
    }
    if (!MprisNotificationCenter::reportsQuitOf(application.bundleIdentifier.value_or(QString())))
        post(WorkspaceNotification::didTerminateApplication, application);
}

void ActivatedApplications::post(const QString& name, const RunningApplication& application) {
    notificationCenter_.post({name, {{WorkspaceNotification::applicationKey, QVariant::fromValue(application)}}});
}

} // namespace tarnwell
