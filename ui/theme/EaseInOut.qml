import QtQuick

// The standard ease-in-out timing curve, for numbers and colours alike.
PropertyAnimation {
    easing.type: Easing.Bezier
    easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
}
