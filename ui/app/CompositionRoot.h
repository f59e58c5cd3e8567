#pragma once

#include <QMetaObject>
#include <QString>

#include <memory>
#include <optional>

namespace tarnwell {

class AccessibilitySwitch;
class AccountState;
class AppDelegate;
class Configuration;
class DisplayConnectionLoss;
class KeychainHelper;
class LinuxTrackingPlatform;
class LogindShutdownMonitor;
class MenuBarExtra;
class QuitSignals;
class SingleInstance;
class TarnwellApp;
class UserDefaults;

// The program's one composition root: makes every long-lived object in the start-up order, hands each its
// dependencies, connects them, and keeps them until the event loop has ended. It is the only reader of the
// process-wide configuration; nothing below it reaches a global through a default argument. Its members go in the
// reverse order: the scene first, the settings last, so that the final upload the delegate makes still finds the
// coordinator's services. Main thread only.
class CompositionRoot final {
public:
    // Runs the start-up: the keychain's tokens are read (the event loop turns while they come), tracking starts if a
    // token was at hand, and the tray icon shows (or the window where there is no tray). `instance` is this launch's
    // claim on the one-instance rule, and must outlive the root.
    explicit CompositionRoot(SingleInstance& instance);
    ~CompositionRoot();

    // The program was asked to end while the start-up waited for the keychain (a termination signal, the desktop's
    // quit): the start-up stopped there, and the caller ends with 0 instead of running the event loop.
    bool hasEndedDuringStartUp() const { return hasEndedDuringStartUp_; }

    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

private:
    // Signs the program up to start when the user logs in; the reason when it could not. The entry is written in one
    // step, so after a failure it is missing or as it was, never empty or cut off.
    static std::optional<QString> registerLoginItem();

    const Configuration& configuration_;
    std::unique_ptr<UserDefaults> defaults_;
    // The signed-in flag and user name, kept in the settings above.
    std::unique_ptr<AccountState> account_;
    std::shared_ptr<KeychainHelper> keychainHelper_;
    // Made before the delegate, which keeps the coordinator that listens to these services until the end.
    std::unique_ptr<LinuxTrackingPlatform> platform_;
    std::unique_ptr<AppDelegate> appDelegate_;
    // None where the signals could not be caught (never expected): SIGTERM then ends the program at once.
    std::unique_ptr<QuitSignals> quitSignals_;
    // Its inhibitor goes with the program, after the final upload.
    std::unique_ptr<LogindShutdownMonitor> shutdownMonitor_;
    // None where another takeover exists (never expected): the display's loss then ends the program at once.
    std::unique_ptr<DisplayConnectionLoss> displayLoss_;
    std::unique_ptr<TarnwellApp> tarnwell_;
    std::unique_ptr<AccessibilitySwitch> accessibilitySwitch_;
    std::unique_ptr<MenuBarExtra> scene_;
    // Hears the later launches from the start on; dropped with the root, which the instance outlives.
    QMetaObject::Connection activationConnection_;
    // A later launch asked for the window before the scene was made: it shows once there is one.
    bool isActivationPending_ = false;
    // The start-up has finished: the event loop is about to run.
    bool isStarted_ = false;
    bool hasEndedDuringStartUp_ = false;
};

} // namespace tarnwell
