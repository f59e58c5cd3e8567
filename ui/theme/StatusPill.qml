import QtQuick
import Tarnwell.Theme

// The connection state as a small capsule: "Active" in green with a dot that breathes, or "Error" in red with a
// still dot.
Item {
    id: pill

    // The states of the statistics store's connection status that the pill tells apart.
    enum ConnectionStatus {
        Active,
        Error
    }

    property int status: StatusPill.Active
    // Set on a later turn of the event loop after the pill is shown and after every change of status.
    property bool isPulsing: false

    readonly property bool isActive: status === StatusPill.Active
    readonly property string label: isActive ? "Active" : "Error"
    readonly property color tint: isActive ? Color.statusGreen : Color.errorRed
    // Where the dot is headed: while pulsing it breathes out to this scale and opacity and back again.
    readonly property real dotTargetScale: isPulsing ? 1.3 : 1.0
    readonly property real dotTargetOpacity: isPulsing ? 0.6 : 1.0

    function updatePulsing() {
        isPulsing = isActive;
    }

    implicitWidth: row.implicitWidth + 2 * 8
    implicitHeight: row.implicitHeight + 2 * 3

    // Qt 6.4's qmllint cannot tell that Qt.callLater is a method.
    Component.onCompleted: Qt.callLater(updatePulsing) // qmllint disable type
    onStatusChanged: Qt.callLater(updatePulsing) // qmllint disable type
    // A pill that stops pulsing settles back to the still dot once instead of breathing on.
    onIsPulsingChanged: isPulsing ? settling.stop() : settling.restart()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Color.withOpacity(pill.tint, 0.12)
    }
    Row {
        id: row

        anchors.centerIn: parent
        spacing: 4

        Rectangle {
            id: dot

            objectName: "dot"
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: pill.tint
        }
        Text {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            textFormat: Text.PlainText
            color: pill.tint
            font: ThemeFont.inter(10, Font.Medium)
        }
    }

    SequentialAnimation {
        running: pill.isPulsing
        loops: Animation.Infinite

        PulseStep {
            dot: dot
            scaleTo: pill.dotTargetScale
            opacityTo: pill.dotTargetOpacity
        }
        PulseStep {
            dot: dot
            scaleTo: 1
            opacityTo: 1
        }
    }
    PulseStep {
        id: settling

        dot: dot
        scaleTo: pill.dotTargetScale
        opacityTo: pill.dotTargetOpacity
    }

    // One ease-in-out move of the dot's scale and opacity over 1.2 s.
    component PulseStep: ParallelAnimation {
        id: step

        property Item dot
        property real scaleTo
        property real opacityTo

        EaseInOut {
            target: step.dot
            property: "scale"
            to: step.scaleTo
            duration: 1200
        }
        EaseInOut {
            target: step.dot
            property: "opacity"
            to: step.opacityTo
            duration: 1200
        }
    }
}
