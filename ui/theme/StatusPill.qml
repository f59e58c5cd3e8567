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
    // The dot's scale and opacity at the top of a breath.
    readonly property real breathScale: 1.3
    readonly property real breathOpacity: 0.6
    // Whoever could see the dot breathe: its window has the focus and is on screen. A window the user has turned
    // away from draws nothing, so the program costs what it costs with the window closed.
    readonly property bool isWatched: Window.active && exposure.isExposed

    function updatePulsing() {
        isPulsing = isActive;
    }

    implicitWidth: row.implicitWidth + 2 * 8
    implicitHeight: row.implicitHeight + 2 * 3

    // Qt 6.4's qmllint cannot tell that Qt.callLater is a method.
    Component.onCompleted: Qt.callLater(updatePulsing) // qmllint disable type
    onStatusChanged: Qt.callLater(updatePulsing) // qmllint disable type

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
            objectName: "dot"
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: pill.tint
            scale: 1 + (pill.breathScale - 1) * breath.value
            opacity: 1 - (1 - pill.breathOpacity) * breath.value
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

    // Out to the top of a breath in 1.2 s, ease-in-out, and back, for ever; a pill that stops pulsing settles back
    // to the still dot once. A few even steps each way look the same on a dot this small as a frame for every
    // refresh of the screen, which kept the whole window drawing sixty times a second.
    PulseClock {
        id: breath

        objectName: "breath"
        running: pill.isPulsing && pill.isWatched
        duration: 1200
        steps: 8
        easing.type: Easing.Bezier
        easing.bezierCurve: Metrics.easeInOutCurve
    }
    WindowExposure {
        id: exposure

        window: pill.Window.window
    }
}
