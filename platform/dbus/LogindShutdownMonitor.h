#pragma once

#include "platform/dbus/LogindDelayInhibitor.h"

#include <QDBusConnection>
#include <QObject>

namespace tarnwell {

// logind's deadlines for the end of the program. A shutdown (or reboot) asks the program to quit; logind waits for it
// at most its inhibitor delay (`InhibitDelayMaxUSec`, read at the start), since the monitor holds a shutdown delay
// inhibitor from its creation until it is destroyed, with the program at its end. Once the quit has begun it holds a
// sleep delay inhibitor too, so that a sleep announced during the quit also waits for the end, within the same delay.
// logind calls a shutdown or a sleep off with the same announcement and `false`: its deadline goes, while the quit
// it started goes on. Main thread; one per process.
class LogindShutdownMonitor final : public QObject {
    Q_OBJECT

public:
    // logind's own default delay, used until logind has told its configured one (or when it cannot).
    static constexpr double defaultInhibitDelaySeconds = 5;

    // `systemBus` is the connection that reaches logind: the system bus in production.
    explicit LogindShutdownMonitor(QDBusConnection systemBus, QObject* parent = nullptr);

    // How long logind waits for a delay inhibitor before it goes on.
    double inhibitDelaySeconds() const { return inhibitDelaySeconds_; }

public slots:
    // The program has begun to quit: from now on a sleep waits for its end.
    void quitStarted();

signals:
    // logind began a shutdown, which goes on in `secondsLeft` at the latest; the inhibitor stays held.
    void shutdownStarting(double secondsLeft);
    // logind called the shutdown off: the quit may take the time its requests take.
    void shutdownCancelled();
    // logind began a sleep while the program quits; it goes on in `secondsLeft` at the latest.
    void sleepStartingDuringQuit(double secondsLeft);
    // logind called off the sleep, or the machine woke from it, while the program quits.
    void sleepCancelledDuringQuit();

private slots:
    void prepareForShutdown(bool starting);
    void prepareForSleep(bool starting);
    void inhibitDelayRead(const QDBusMessage& reply);

private:
    LogindDelayInhibitor shutdownInhibitor_;
    LogindDelayInhibitor sleepInhibitor_;
    double inhibitDelaySeconds_ = defaultInhibitDelaySeconds;
    bool isQuitting_ = false;
};

} // namespace tarnwell
