#pragma once

#include <QObject>

#include <memory>

class QMessageBox;

namespace tarnwell {

class Configuration;

// Tells the user which version is installed and where updates come from. Tarnwell is installed from a system package,
// so it is updated by the system's package manager: the updater itself fetches nothing, schedules nothing and has
// no network access. Main thread only.
class SoftwareUpdater final : public QObject {
    Q_OBJECT
    // Whether a check may start now: false until the updater has started and while a check shows its dialog.
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // `configuration` supplies the installed version and must outlive the updater.
    explicit SoftwareUpdater(const Configuration& configuration, QObject* parent = nullptr);
    ~SoftwareUpdater() override;

    bool canCheckForUpdates() const { return started_ && !checking_; }

    // Lets checks start. Starting again changes nothing.
    void startUpdater();

public slots:
    // A check asked for by the user: shows a small dialog with the installed version and where updates come from,
    // without waiting for it to close. While that dialog is open, a check brings it to the front instead; before the
    // updater has started, a check does nothing.
    void checkForUpdates();

signals:
    // Emitted only when the value changed.
    void canCheckForUpdatesChanged(bool canCheckForUpdates);

private:
    // Sets both and emits the change signal when the flag changed.
    void setState(bool started, bool checking);
    QString installedVersionText() const;

    const Configuration& configuration_;
    bool started_ = false;
    bool checking_ = false;
    // Made at the first check and reused; a tray application has no window to parent it to.
    std::unique_ptr<QMessageBox> dialog_;
};

} // namespace tarnwell
