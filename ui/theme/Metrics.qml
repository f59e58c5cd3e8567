pragma Singleton
import QtQuick

// Lengths and curves that several theme components share, so that each has one home.
QtObject {
    // The wave below a banner's flat part: the banner shape draws it and the brand banner makes room for it.
    readonly property real waveDepth: 30
    // Corners of the cards of the main page: the metric tile, the warning banner and the halo around them.
    readonly property real cardCornerRadius: 12
    // The control points of the standard ease-in-out timing curve, in the form of an easing's `bezierCurve`.
    readonly property var easeInOutCurve: [0.42, 0, 0.58, 1, 1, 1]
}
