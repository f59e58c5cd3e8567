#include "ui/app/CheckForUpdatesViewModel.h"

#include "platform/update/SoftwareUpdater.h"

namespace tarnwell {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(const SoftwareUpdater& updater, QObject* parent)
    : QObject(parent) {
    connect(&updater, &SoftwareUpdater::canCheckForUpdatesChanged, this,
            &CheckForUpdatesViewModel::setCanCheckForUpdates);
    setCanCheckForUpdates(updater.canCheckForUpdates());
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool canCheckForUpdates) {
    if (canCheckForUpdates == canCheckForUpdates_)
        return;
    canCheckForUpdates_ = canCheckForUpdates;
    emit canCheckForUpdatesChanged();
}

} // namespace tarnwell
