#pragma once

#include "platform/update/StandardUpdaterController.h"
#include "ui/app/CheckForUpdatesViewModel.h"

#include <QCoreApplication>
#include <QObject>

#include <functional>
#include <memory>

namespace tarnwell {

class Configuration;
class UserActivityControllerProtocol;

// Holds the end of the program back until tracking has made its final upload, and owns the updater with the model of
// the update command. Every way the program is asked to end comes to applicationShouldTerminate(): the quit items,
// the termination signals and the application's own quit requests (the desktop session ending, the last window
// closed, QCoreApplication::quit()), which it takes as the application's event filter. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // `replyToTerminate` ends the program once the flush is over: the event loop's exit with 0 in the application.
    // `configuration` must outlive the delegate.
    explicit AppDelegate(const Configuration& configuration,
                         std::function<void()> replyToTerminate = [] { QCoreApplication::exit(0); },
                         QObject* parent = nullptr);
    ~AppDelegate() override;

    // Set once by start-up, before the event loop runs.
    void setUserActivityController(std::shared_ptr<UserActivityControllerProtocol> userActivityController);

    // Made at the first call with its updater started, and kept for the life of the process.
    StandardUpdaterController& updaterController();
    // Made at the first call over that updater, and kept.
    CheckForUpdatesViewModel& checkForUpdatesViewModel();

    // Stops tracking with its final upload, then replies. The end is never cancelled, only delayed; a request while
    // one is under way does nothing, so a second quit cannot end the program before the first one's upload is done.
    void applicationShouldTerminate();
    bool isTerminating() const { return isTerminating_; }

signals:
    // The end has begun: the final upload is under way, and the program ends after it.
    void terminationStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Configuration& configuration_;
    std::function<void()> replyToTerminate_;
    std::shared_ptr<UserActivityControllerProtocol> userActivityController_;
    std::unique_ptr<StandardUpdaterController> updaterController_;
    std::unique_ptr<CheckForUpdatesViewModel> checkForUpdatesViewModel_;
    bool isTerminating_ = false;
};

} // namespace tarnwell
