#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace tarnwell {

// The desktop's display going away under the program: the X server or the Wayland compositor ending, which is how
// many X11 sessions end at logout and how a compositor's exit or crash ends its clients. Qt 6.4's platform plugins
// end the process there and then: the xcb plugin with exit(1) (from its event source, or from its Xlib I/O error
// handler), the Wayland plugin with _exit(1), from the main thread or from its frame-event thread. No hook of Qt's or
// of the libraries runs in between except the warning each plugin prints first, so this takes the end over at that
// warning: the plugin's thread never goes on to its exit. A thread other than the main one is held there for good
// (it is the plugin's own event thread, which has nothing left to do), and the main thread is told. On the main
// thread the display is cut off (the paths by which the event loop would call into the plugin again are removed, so
// nothing reaches a window or the tray any more), displayLost() is emitted, and the event loop turns on without a
// display until the application exits (QCoreApplication::exit()); the process then ends with that code, from where
// the plugin stopped, as the plugin would have ended it.
//
// One per process, made on the main thread after the application object; it stays for the life of the process.
class DisplayConnectionLoss final : public QObject {
    Q_OBJECT

public:
    // How the process ends after the display-less loop: std::exit in the program; a test passes its own.
    using ProcessEnd = std::function<void(int exitCode)>;

    // Installs the takeover; nullptr while another instance exists.
    static std::unique_ptr<DisplayConnectionLoss> install(ProcessEnd endProcess = &DisplayConnectionLoss::exitProcess);
    // Puts the previous message handler back (never after a takeover, whose end does not return).
    ~DisplayConnectionLoss() override;

    // The display has gone and the program runs on without it.
    bool hasLostDisplay() const { return hasLostDisplay_; }

signals:
    // The display has gone: the program must end (the main thread, once, before the display-less loop runs).
    void displayLost();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DisplayConnectionLoss(ProcessEnd endProcess);

    static void exitProcess(int exitCode);
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    // Whether the warning is a platform plugin's last words before it ends the process.
    static bool isDisplayLossWarning(QtMsgType type, const QString& message);

    // Main thread: cuts the display off, says so, runs the loop without a display and ends the process.
    void takeOver();
    // Removes every way the event loop would call into the dead platform plugin again.
    void cutOffDisplay();

    ProcessEnd endProcess_;
    bool hasLostDisplay_ = false;
};

} // namespace tarnwell
