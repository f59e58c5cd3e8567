import QtQuick
import QtQuick.Shapes
import Tarnwell.Theme

// A progress ring: a full track circle and an arc over it that starts at the top and runs clockwise for the
// progress, which is clamped to 0...1. Both strokes lie wholly inside the square of side `size`.
Item {
    id: ring

    property real progress
    property color color
    property color trackColor
    property real size
    property real lineWidth

    readonly property real clampedProgress: Math.min(Math.max(progress, 0), 1)
    // Follows the clamped progress, easing into each change.
    property real shownProgress: clampedProgress

    implicitWidth: size
    implicitHeight: size

    Behavior on shownProgress {
        EaseInOut {
            duration: 400
        }
    }

    Shape {
        anchors.centerIn: parent
        width: ring.size
        height: ring.size
        // Multisampling smooths the hardware-drawn curves; the software renderer smooths them itself.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4

        Stroke {
            objectName: "track"
            side: ring.size
            strokeWidth: ring.lineWidth
            strokeColor: ring.trackColor
            sweepAngle: 360
        }
        Stroke {
            objectName: "arc"
            side: ring.size
            strokeWidth: ring.lineWidth
            strokeColor: ring.color
            sweepAngle: 360 * ring.shownProgress
        }
    }

    // A stroke along the circle inset by half the line width in a square of `side`, clockwise from the top.
    component Stroke: ShapePath {
        id: stroke

        property real side
        property alias sweepAngle: arc.sweepAngle

        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 10

        PathAngleArc {
            id: arc

            centerX: stroke.side / 2
            centerY: stroke.side / 2
            radiusX: (stroke.side - stroke.strokeWidth) / 2
            radiusY: radiusX
            startAngle: -90
        }
    }
}
