import QtQuick
import Tarnwell.Theme

// The desktop's focus indication around the control it fills: a ring in the desktop's highlight colour, 2 wide, 1
// clear of the control's edge and concentric with its corners of `cornerRadius`. It shows while the control has the
// focus and the keyboard brought it there (Tab, Backtab or a shortcut), as the desktop's own controls show it; a click
// shows none. It lets clicks through.
Rectangle {
    id: ring

    // The control whose focus it shows: any control or text field (both tell how their focus came in
    // `focusReason`, which no type common to both declares).
    required property var control
    property real cornerRadius
    readonly property real gap: 1
    readonly property real lineWidth: 2
    readonly property real outset: gap + lineWidth

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -outset
    z: 2
    visible: control.activeFocus && KeyboardFocus.isKeyboardReason(control.focusReason)
    radius: cornerRadius > 0 ? cornerRadius + outset : 0
    color: "transparent"
    border.width: lineWidth
    border.color: palette.highlight
}
