/*
 * Steps an integer value back and forth between 0 and the step count, spacing the steps in time so
 * that they follow an easing curve over the duration. A single-shot timer calls takeStep, which
 * moves one step, turns at either end and waits for the next step using the precomputed step
 * times. Stopping sends the value back to 0 before the timer goes quiet.
 */
#include "ui/theme/PulseClock.h"

#include <algorithm>
#include <cmath>

namespace tarnwell {

PulseClock::PulseClock(QObject* parent) : QObject(parent) {
    // The timer is single-shot because each step starts the next wait, and the waits differ from
    // one step to the next.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PulseClock::takeStep);
    updateSchedule();
}

QList<int> PulseClock::stepTimes(const QEasingCurve& easing, int duration, int steps) {
    QList<int> times;
    times.reserve(steps + 1);
    for (int step = 0; step <= steps; ++step) {
        const double target = double(step) / steps;
        // The earliest progress at which the curve reaches the target, found by halving.
        double low = 0;
        double high = 1;
        // Forty halvings leave an interval of 2^-40 of the progress.
        for (int round = 0; round < 40; ++round) {
            const double middle = (low + high) / 2;
            (easing.valueForProgress(middle) < target ? low : high) = middle;
        }
        // Example: linear easing, a duration of 1000 and 4 steps give the times 0, 250, 500, 750
        // and 1000.
        times.append(int(std::lround(high * duration)));
    }
    return times;
}

void PulseClock::setRunning(bool running) {
    if (running == running_)
        return;
    const bool wasStepping = isStepping();
    running_ = running;
    if (running_) {
        // The value starts upward unless it is already at the top, where the only way is down.
        direction_ = step_ < steps_ ? 1 : -1;
        scheduleStep();
    } else if (step_ > 0) {
        // Home the shortest way, from where the value is now.
        direction_ = -1;
        scheduleStep();
    } else {
        timer_.stop();
    }
    emit runningChanged();
    if (isStepping() != wasStepping)
        emit isSteppingChanged();
}

void PulseClock::setDuration(int duration) {
    if (duration == duration_)
        return;
    duration_ = duration;
    updateSchedule();
}

void PulseClock::setSteps(int steps) {
    // At least one step is kept, so stepTimes never divides by zero and the two ends stay apart.
    steps = std::max(1, steps);
    if (steps == steps_)
        return;
    steps_ = steps;
    step_ = std::min(step_, steps_);
    direction_ = step_ == steps_ ? -1 : step_ == 0 ? 1 : direction_;
    updateSchedule();
    emit valueChanged();
}

void PulseClock::setEasing(const QEasingCurve& easing) {
    if (easing == easing_)
        return;
    easing_ = easing;
    updateSchedule();
}

void PulseClock::updateSchedule() {
    stepTimes_ = stepTimes(easing_, duration_, steps_);
    emit scheduleChanged();
}

void PulseClock::takeStep() {
    step_ += direction_;
    if (step_ == steps_)
        direction_ = -1;
    else if (step_ == 0)
        direction_ = 1;
    if (isStepping())
        scheduleStep();
    else
        emit isSteppingChanged();
    emit valueChanged();
}

void PulseClock::scheduleStep() {
    const auto from = qsizetype(step_);
    const auto to = qsizetype(step_ + direction_);
    // The wait is the gap between the two steps' times; abs lets a step downward reuse the same
    // schedule as the step upward.
    timer_.start(std::abs(stepTimes_[to] - stepTimes_[from]));
}

} // namespace tarnwell
