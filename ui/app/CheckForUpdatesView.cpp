#include "ui/app/CheckForUpdatesView.h"

#include "platform/update/SoftwareUpdater.h"
#include "ui/app/CheckForUpdatesViewModel.h"

namespace tarnwell {

CheckForUpdatesView::CheckForUpdatesView(const CheckForUpdatesViewModel& checkForUpdatesViewModel,
                                         SoftwareUpdater& updater, QObject* parent)
    : QAction(tr("Check for Updates\u2026"), parent) {
    const auto follow = [this, &checkForUpdatesViewModel] {
        setEnabled(checkForUpdatesViewModel.canCheckForUpdates());
    };
    connect(&checkForUpdatesViewModel, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, this, follow);
    follow();
    connect(this, &QAction::triggered, &updater, &SoftwareUpdater::checkForUpdates);
}

} // namespace tarnwell
