#pragma once

#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// The beat of a small repeating animation that is drawn a few frames a second. While `running`, `value` goes from 0
// to 1 over `duration` milliseconds along `easing`, then back along the same curve played backwards, for ever. It
// moves in `steps` equal steps each way, each taken when the curve reaches it: every frame changes the drawing by the
// same small amount, and frames come closest where the curve is steepest. Once stopped it steps back to 0 the way it
// came and rests there, so the drawing settles instead of jumping. It keeps time with a timer of its own because Qt
// Quick's animations, and a QML Timer, tick the window's render loop at the display's frame rate however slowly their
// values change. Main thread.
class PulseClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY scheduleChanged)
    Q_PROPERTY(int steps READ steps WRITE setSteps NOTIFY scheduleChanged)
    Q_PROPERTY(QEasingCurve easing READ easing WRITE setEasing NOTIFY scheduleChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    // True while a step is due: while running, and after that until the value is back at 0. A window draws a frame
    // for each step and none while this is false.
    Q_PROPERTY(bool isStepping READ isStepping NOTIFY isSteppingChanged)

public:
    explicit PulseClock(QObject* parent = nullptr);

    // The times, in milliseconds from the start of a leg of `duration`, at which `easing` reaches 0, 1/steps, 2/steps
    // ... 1: steps + 1 rising times from 0 to `duration`. The curve must rise from 0 to 1 without falling back.
    static QList<int> stepTimes(const QEasingCurve& easing, int duration, int steps);

    bool isRunning() const { return running_; }
    void setRunning(bool running);
    int duration() const { return duration_; }
    void setDuration(int duration);
    int steps() const { return steps_; }
    // At least 1.
    void setSteps(int steps);
    QEasingCurve easing() const { return easing_; }
    void setEasing(const QEasingCurve& easing);
    double value() const { return double(step_) / steps_; }
    bool isStepping() const { return running_ || step_ > 0; }

signals:
    void runningChanged();
    void scheduleChanged();
    void valueChanged();
    void isSteppingChanged();

private:
    void takeStep();
    // Starts the timer for the next step in the current direction.
    void scheduleStep();
    void updateSchedule();

    bool running_ = false;
    int duration_ = 1000;
    int steps_ = 10;
    QEasingCurve easing_;
    // stepTimes() of the current duration, steps and curve.
    QList<int> stepTimes_;
    // The value in steps, from 0 to steps_, and which way it goes next: +1 or -1.
    int step_ = 0;
    int direction_ = 1;
    QTimer timer_;
};

} // namespace tarnwell
