import QtQuick

// The spring with which a pressed button shrinks and springs back: response 0.25 s and damping fraction 0.7.
// SpringAnimation advances in steps of 16 ms; each step keeps 1 - damping of the velocity and adds spring times the
// distance left. These values make every step move exactly as the continuous spring would in 16 ms.
SpringAnimation {
    readonly property real step: 0.016
    readonly property real dampingFraction: 0.7
    readonly property real angularFrequency: 2 * Math.PI / 0.25
    // How much the continuous spring's swing shrinks, and how far it turns, in one step.
    readonly property real decay: Math.exp(-dampingFraction * angularFrequency * step)
    readonly property real turn: angularFrequency * Math.sqrt(1 - dampingFraction * dampingFraction) * step
    readonly property real velocityLoss: 1 - decay * decay

    damping: velocityLoss
    spring: (2 - velocityLoss - 2 * decay * Math.cos(turn)) / step
    epsilon: 0.001
}
