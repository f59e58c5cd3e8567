#pragma once

#include <QAction>

namespace tarnwell {

class CheckForUpdatesViewModel;
class SoftwareUpdater;

// The application menu's "Check for Updates…" item: runs the updater's check, and is disabled while the updater
// says no check may start. Main thread only.
class CheckForUpdatesView final : public QAction {
    Q_OBJECT

public:
    // The model and the updater must outlive the item.
    CheckForUpdatesView(const CheckForUpdatesViewModel& checkForUpdatesViewModel, SoftwareUpdater& updater,
                        QObject* parent = nullptr);
};

} // namespace tarnwell
