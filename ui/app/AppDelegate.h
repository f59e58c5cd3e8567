#pragma once

#include "platform/update/StandardUpdaterController.h"
#include "sync/activity/UploadOutcome.h"
#include "ui/app/CheckForUpdatesViewModel.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

namespace tarnwell {

class Configuration;
class TimerProtocol;
class TimerProviderProtocol;
class UserActivityControllerProtocol;

// Holds the end of the program back until tracking has made its final upload, and owns the updater with the model of
// the update command. Every way the program is asked to end comes here: the Quit command, the termination signals,
// logind announcing a shutdown and the application's own quit requests (the desktop session ending, the last window
// closed, QCoreApplication::quit()), which it takes as the application's event filter. Main thread only.
//
// The quit first lets an upload in flight and a sign-out under way finish, then makes the final upload of what is
// left; each request ends within its own time limit, so the quit does too. Where the desktop sets a deadline of its
// own (logind waits for the program before a shutdown or a sleep, at most its inhibitor delay), the quit gives up
// shortly before it, unless the desktop calls that off; it also gives up at a second termination signal from a
// terminal (SIGTERM or SIGINT after an earlier request). Giving up cancels every request: the work still running ends
// at once with its failure, and the program ends. One line on standard error says what the final upload did,
// counting the sessions left unsent.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // What the desktop is about to do, or has done, when it gives the quit a deadline. Each one's deadline is kept,
    // and called off, on its own: a cancelled sleep leaves a shutdown's deadline in force, and nothing calls off the
    // display's loss.
    enum class DesktopAction { shutdown, sleep, displayLost };

    // `replyToTerminate` ends the program once the flush is over: the event loop's exit with 0 in the application.
    // `configuration` and `timerProvider` (which times a deadline) must outlive the delegate.
    AppDelegate(const Configuration& configuration, TimerProviderProtocol& timerProvider,
                std::function<void()> replyToTerminate, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Set once by start-up, before the event loop runs.
    void setUserActivityController(std::shared_ptr<UserActivityControllerProtocol> userActivityController);

    // Made at the first call with its updater started, and kept for the life of the process.
    StandardUpdaterController& updaterController();
    // Made at the first call over that updater, and kept.
    CheckForUpdatesViewModel& checkForUpdatesViewModel();

    // The Quit command (the tray menu's, the window's): lets the work under way finish, makes the final upload, then
    // replies. The end is never cancelled, only delayed. Asked again while the quit runs, it changes nothing: the
    // quit shows nothing meanwhile, and a user who clicks Quit again only wants it to happen.
    void applicationShouldTerminate();
    // A termination signal: SIGTERM and SIGINT ask as the Quit command does, and one after an earlier request (the
    // Quit command or either signal) ends the quit at once, as a user pressing Ctrl+C twice expects. SIGHUP (the
    // terminal closed, the session's scope stopped) asks to quit but never cuts the quit short: the session's scope
    // sends it right after its SIGTERM.
    void terminationSignalled(int signalNumber);
    // The desktop does `action` in `secondsLeft` (logind's delay before a shutdown, or before a sleep that comes
    // during the quit): starts the quit when it has not begun, and gives it up in time for the program to end before
    // then. The first deadline of each action holds until the desktop calls the action off.
    void terminateWithin(double secondsLeft, DesktopAction action = DesktopAction::shutdown);
    // The desktop called `action` off (logind's `PrepareForShutdown(false)`, or `PrepareForSleep(false)` during the
    // quit): its deadline no longer binds, and the quit waits for its requests as a quit without one does.
    void desktopActionCancelled(DesktopAction action);
    bool isTerminating() const { return isTerminating_; }

signals:
    // The end has begun: the final upload is under way, and the program ends after it.
    void terminationStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class CutShort { no, atDeadline, secondRequest };

    // How long the quit may wait when the desktop acts in `secondsLeft`: a quarter of it, at most a second, is kept
    // for the cancelled work to end and the program to exit.
    static double boundBefore(double secondsLeft);

    // Starts the quit unless it has begun.
    void beginTermination();
    // Cancels every request the quit waits for; the quit then ends within a turn or two of the main thread.
    void cutShort(CutShort reason);
    void invalidateDeadlines();
    // `droppedByWorkUnderWay`: the sessions that the work the quit waited for threw away unsent.
    void reply(const UploadOutcome& outcome, int droppedByWorkUnderWay);

    const Configuration& configuration_;
    TimerProviderProtocol& timerProvider_;
    std::function<void()> replyToTerminate_;
    std::shared_ptr<UserActivityControllerProtocol> userActivityController_;
    std::unique_ptr<StandardUpdaterController> updaterController_;
    std::unique_ptr<CheckForUpdatesViewModel> checkForUpdatesViewModel_;
    bool isTerminating_ = false;
    bool hasReplied_ = false;
    // The user asked to quit before (the Quit command, SIGTERM, SIGINT): the next signal cuts the quit short.
    bool hasBeenAsked_ = false;
    CutShort cutShort_ = CutShort::no;
    // How long the quit waited under the desktop's deadline that cut it short.
    double boundSeconds_ = 0;
    // One deadline a desktop action, fired at its bound; each timer is kept until the delegate goes or its action is
    // called off, since the quit may end inside its call.
    struct Deadline {
        double boundSeconds = 0;
        std::unique_ptr<TimerProtocol> timer;
    };
    std::array<Deadline, 3> deadlines_;
};

} // namespace tarnwell
