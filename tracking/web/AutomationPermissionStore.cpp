#include "tracking/web/AutomationPermissionStore.h"

#include <algorithm>

namespace tarnwell {

AutomationPermissionStore& AutomationPermissionStore::shared() {
    static AutomationPermissionStore store;
    return store;
}

AutomationPermissionStore::AutomationPermissionStore(QObject* parent) : QObject(parent) {}

std::vector<DeniedBrowser> AutomationPermissionStore::deniedBrowserList() const {
    std::vector<DeniedBrowser> list(deniedBrowsers_.cbegin(), deniedBrowsers_.cend());
    std::ranges::stable_sort(list, std::less{}, &DeniedBrowser::firstObservedAt);
    return list;
}

void AutomationPermissionStore::recordDenied(const QString& bundleIdentifier, const QString& appName,
                                             const QDateTime& at) {
    if (deniedBrowsers_.contains(bundleIdentifier))
        return;
    deniedBrowsers_.insert(bundleIdentifier, {bundleIdentifier, appName, at});
    emit deniedBrowsersChanged();
}

void AutomationPermissionStore::clearDenied(const QString& bundleIdentifier) {
    if (deniedBrowsers_.remove(bundleIdentifier))
        emit deniedBrowsersChanged();
}

} // namespace tarnwell
