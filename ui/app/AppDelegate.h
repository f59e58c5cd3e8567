#pragma once

#include "platform/update/StandardUpdaterController.h"
#include "sync/activity/UploadOutcome.h"
#include "ui/app/CheckForUpdatesViewModel.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tarnwell {

class Configuration;
class TimerProtocol;
class TimerProviderProtocol;
class UserActivityControllerProtocol;

// Holds the end of the program back until tracking has made its final upload, and owns the updater with the model of
// the update command. Every way the program is asked to end comes to applicationShouldTerminate(): the quit items,
// the termination signals, logind announcing a shutdown and the application's own quit requests (the desktop session
// ending, the last window closed, QCoreApplication::quit()), which it takes as the application's event filter. Main
// thread only.
//
// The quit first lets an upload in flight and a sign-out under way finish, then makes the final upload of what is
// left, all within finalUploadBoundSeconds of the request; then, or at a second SIGTERM or SIGINT, every request is
// cancelled, the work still running ends at once with its failure, and the program ends. One line on standard error
// says what the final upload did.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // From the quit request to the cancelling of whatever the final upload still waits for: below logind's default
    // delay for shutdown inhibitors (5 s), so that a shutdown waits for the whole quit.
    static constexpr double finalUploadBoundSeconds = 4;

    // `replyToTerminate` ends the program once the flush is over: the event loop's exit with 0 in the application.
    // `configuration` and `timerProvider` (which times the bound) must outlive the delegate.
    AppDelegate(const Configuration& configuration, TimerProviderProtocol& timerProvider,
                std::function<void()> replyToTerminate, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Set once by start-up, before the event loop runs.
    void setUserActivityController(std::shared_ptr<UserActivityControllerProtocol> userActivityController);

    // Made at the first call with its updater started, and kept for the life of the process.
    StandardUpdaterController& updaterController();
    // Made at the first call over that updater, and kept.
    CheckForUpdatesViewModel& checkForUpdatesViewModel();

    // Lets the work under way finish, makes the final upload, then replies. The end is never cancelled, only delayed,
    // at most by the bound; a request while one is under way does nothing, so a second quit item or the desktop's own
    // request cannot end the program before the first one's upload is done.
    void applicationShouldTerminate();
    // A termination signal: SIGHUP (the terminal closed, the session's scope stopped) asks to quit; SIGTERM and SIGINT
    // ask too, and the second of them during the quit ends it at once, as a user pressing Ctrl+C twice expects. A
    // SIGHUP never cuts the quit short: the session's scope sends it right after its SIGTERM.
    void terminationSignalled(int signalNumber);
    bool isTerminating() const { return isTerminating_; }

signals:
    // The end has begun: the final upload is under way, and the program ends after it.
    void terminationStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class CutShort { no, timedOut, secondRequest };

    // Cancels every request the quit waits for; the quit then ends within a turn or two of the main thread.
    void cutShort(CutShort reason);
    void reply(const UploadOutcome& outcome);

    const Configuration& configuration_;
    TimerProviderProtocol& timerProvider_;
    std::function<void()> replyToTerminate_;
    std::shared_ptr<UserActivityControllerProtocol> userActivityController_;
    std::unique_ptr<StandardUpdaterController> updaterController_;
    std::unique_ptr<CheckForUpdatesViewModel> checkForUpdatesViewModel_;
    bool isTerminating_ = false;
    // A SIGTERM or SIGINT came before: the next one cuts the quit short.
    bool hasBeenSignalled_ = false;
    CutShort cutShort_ = CutShort::no;
    // Fires at the bound while the quit runs; kept until the delegate goes, since the quit may end inside its call.
    std::unique_ptr<TimerProtocol> bound_;
};

} // namespace tarnwell
