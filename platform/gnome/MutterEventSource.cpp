#include "platform/gnome/MutterEventSource.h"

#include <QtGlobal>

#include <algorithm>

namespace tarnwell {

namespace {

constexpr std::chrono::milliseconds inputStep{1000};

} // namespace

MutterEventSource::MutterEventSource(MutterIdleMonitor& monitor, Clock clock)
    : clock_(std::move(clock)), monitor_(monitor) {
    monitor_.addIdleWatch(inputStep, [this] { inputStopped(); });
    userActiveWatch_ = monitor_.addUserActiveWatch([this] { inputStarted(); });
    // Asked after the watches, so input after the answer fires one of them.
    monitor_.getIdletime([this](std::optional<std::chrono::milliseconds> idleTime) { idleTimeAnswered(idleTime); });
}

double MutterEventSource::secondsSinceLastEventType(EventSourceState, EventType) const {
    if (!lastInput_)
        return 0;
    // A wall clock set back never makes the user more than present.
    return std::max<qint64>(0, lastInput_->msecsTo(clock_())) / 1000.0;
}

// An idle watch set while the user was already away fires at once; the idle time Mutter gave counts further back.
void MutterEventSource::inputStopped() {
    if (!lastInput_)
        lastInput_ = clock_().addMSecs(-inputStep.count());
    if (!userActiveWatch_)
        userActiveWatch_ = monitor_.addUserActiveWatch([this] { inputStarted(); });
}

void MutterEventSource::inputStarted() {
    userActiveWatch_.reset();
    lastInput_.reset();
}

void MutterEventSource::idleTimeAnswered(std::optional<std::chrono::milliseconds> idleTime) {
    if (!idleTime) {
        qWarning("Mutter's idle monitor is not on the session bus: idle time is not measured.");
        return;
    }
    if (*idleTime < inputStep)
        lastInput_.reset();
    else
        lastInput_ = clock_().addMSecs(-idleTime->count());
}

} // namespace tarnwell
