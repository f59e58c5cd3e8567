/*
 * Forwards the delegate's start of termination to the logind monitor. Each shutdown or sleep the
 * monitor announces, and each one it calls off, becomes a deadline set on the delegate or taken
 * back from it, tagged with its action.
 */
#include "ui/app/DesktopDeadlines.h"

#include "platform/dbus/LogindShutdownMonitor.h"
#include "ui/app/AppDelegate.h"

namespace tarnwell {

void connectDesktopDeadlines(LogindShutdownMonitor& monitor, AppDelegate& delegate) {
    using Action = AppDelegate::DesktopAction;
    QObject::connect(&delegate, &AppDelegate::terminationStarted, &monitor, &LogindShutdownMonitor::quitStarted);
    // The lambdas hold the delegate by reference. Passing it as the context object ends each
    // connection once the delegate is destroyed.
    QObject::connect(&monitor, &LogindShutdownMonitor::shutdownStarting, &delegate,
                     [&delegate](double secondsLeft) { delegate.terminateWithin(secondsLeft, Action::shutdown); });
    QObject::connect(&monitor, &LogindShutdownMonitor::shutdownCancelled, &delegate,
                     [&delegate] { delegate.desktopActionCancelled(Action::shutdown); });
    QObject::connect(&monitor, &LogindShutdownMonitor::sleepStartingDuringQuit, &delegate,
                     [&delegate](double secondsLeft) { delegate.terminateWithin(secondsLeft, Action::sleep); });
    QObject::connect(&monitor, &LogindShutdownMonitor::sleepCancelledDuringQuit, &delegate,
                     [&delegate] { delegate.desktopActionCancelled(Action::sleep); });
}

} // namespace tarnwell
