#pragma once

namespace tarnwell {

class AppDelegate;
class LogindShutdownMonitor;

// Ties logind's deadlines to the quit: the quit's start makes a sleep wait for the end too, each shutdown or sleep
// announced gives the quit its deadline, and each one called off takes its own deadline away. Main thread; the
// connections go with either object.
void connectDesktopDeadlines(LogindShutdownMonitor& monitor, AppDelegate& delegate);

} // namespace tarnwell
