#pragma once

#include <QObject>

namespace tarnwell {

class SoftwareUpdater;

// Whether the update command may run now, as the updater reports it: its value at construction, then every change.
// Main thread only.
class CheckForUpdatesViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // `updater` must outlive the model.
    explicit CheckForUpdatesViewModel(const SoftwareUpdater& updater, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return canCheckForUpdates_; }

signals:
    void canCheckForUpdatesChanged();

private:
    void setCanCheckForUpdates(bool canCheckForUpdates);

    bool canCheckForUpdates_ = false;
};

} // namespace tarnwell
