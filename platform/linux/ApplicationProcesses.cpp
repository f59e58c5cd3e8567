/*
 * Keeps, per followed pid, the application its latest window showed and a watch on its exit.
 * follow adds or updates an entry, and endAtExit arms the watch so exited runs on a later turn of
 * the main thread. exited drops the entry and ends the application only when no remaining process
 * maps to an equal application. The terminating callback always runs first, and the termination
 * post is skipped for applications whose quit MPRIS reports.
 */
#include "platform/linux/ApplicationProcesses.h"

#include "platform/dbus/MprisNotificationCenter.h"
#include "platform/linux/ApplicationNotification.h"

#include <algorithm>

namespace tarnwell {

ApplicationProcesses::ApplicationProcesses(NotificationCenter& notificationCenter,
                                           std::function<void(const RunningApplication&)> terminating)
    : notificationCenter_(notificationCenter), terminating_(std::move(terminating)) {}

bool ApplicationProcesses::follow(qint64 pid, const RunningApplication& application) {
    auto process = processes_.find(pid);
    if (process == processes_.end()) {
        // A watch is opened only for a pid not yet followed; when opening fails nothing is
        // inserted, so isFollowed stays false.
        auto watch = ProcessExitWatch::open(pid);
        if (!watch)
            return false;
        process = processes_.emplace(pid, Process{{}, std::move(watch)}).first;
    }
    process->second.application = application;
    return true;
}

void ApplicationProcesses::setApplication(qint64 pid, const RunningApplication& application) {
    if (const auto process = processes_.find(pid); process != processes_.end())
        process->second.application = application;
}

bool ApplicationProcesses::hasExited(qint64 pid) const {
    const auto process = processes_.find(pid);
    return process != processes_.end() && process->second.watch->hasExited();
}

void ApplicationProcesses::endAtExit(qint64 pid) {
    if (const auto process = processes_.find(pid); process != processes_.end())
        process->second.watch->onExit([this, pid] { exited(pid); });
}

// An application with more than one process terminates with the last of them.
void ApplicationProcesses::exited(qint64 pid) {
    // Extracting first keeps the ended process out of the search below: with two processes of one
    // application, the first exit returns early and the second terminates it.
    const auto ended = processes_.extract(pid);
    if (ended.empty())
        return;
    const RunningApplication& application = ended.mapped().application;
    if (std::ranges::any_of(processes_, [&](const auto& other) { return other.second.application == application; }))
        return;
    terminating_(application);
    if (!MprisNotificationCenter::reportsQuitOf(application.bundleIdentifier.value_or(QString())))
        postApplicationNotification(notificationCenter_, WorkspaceNotification::didTerminateApplication, application);
}

} // namespace tarnwell
