/*
 * Derives the tray icon's warning flag from two sources: the stats store's connection status and
 * the browsers refused in the permission store. The flag is recomputed whenever either store
 * signals a change.
 */
#include "ui/app/StatusBarIconState.h"

#include "sync/activity/ActivityStatsStore.h"
#include "tracking/web/AutomationPermissionStore.h"

namespace tarnwell {

StatusBarIconState::StatusBarIconState(const ActivityStatsStore& statsStore,
                                       const AutomationPermissionStore& permissionStore, QObject* parent)
    : QObject(parent), statsStore_(statsStore), permissionStore_(permissionStore) {
    connect(&statsStore, &ActivityStatsStore::connectionStatusChanged, this, &StatusBarIconState::update);
    connect(&permissionStore, &AutomationPermissionStore::deniedBrowsersChanged, this, &StatusBarIconState::update);
    // Computed once here so the flag is right before any store signals. If it comes out true, the
    // change signal fires during construction, before anyone can have connected to it.
    update();
}

QString StatusBarIconState::imageName(bool loggedIn, bool showsWarning) {
    return !loggedIn || showsWarning ? QStringLiteral("StatusBarIconLoggedOut") : QStringLiteral("StatusBarIcon");
}

void StatusBarIconState::update() {
    const bool showsWarning = !statsStore_.connectionStatus().isActive() || permissionStore_.hasDeniedBrowsers();
    if (showsWarning == showsWarning_)
        return;
    showsWarning_ = showsWarning;
    emit showsWarningChanged();
}

} // namespace tarnwell
