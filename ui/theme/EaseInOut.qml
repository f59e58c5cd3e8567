import QtQuick
import Tarnwell.Theme

// The standard ease-in-out timing curve, for numbers and colours alike.
PropertyAnimation {
    easing.type: Easing.Bezier
    easing.bezierCurve: Metrics.easeInOutCurve
}
