import QtQuick
import QtQuick.Layouts
import Tarnwell.Theme

// A settings row: a one-line title taking the width left, shrinking to 0.85 of its size before it is cut, and a
// small switch at the trailing edge. Assistive technologies meet only the switch, which carries the title as its
// name. The row only reports a flip: the owner stores it, and `isOn` follows the stored value.
RowLayout {
    id: row

    required property string title
    required property font titleFont
    required property bool isOn
    required property bool isDisabled
    readonly property real smallestScale: 0.85

    // The user flipped the switch to `checked`.
    signal toggled(bool checked)

    spacing: 12

    Item {
        Layout.fillWidth: true
        implicitHeight: title.implicitHeight

        // Scaled rather than set in a smaller font, so that it shrinks smoothly instead of by whole points; laid
        // out at the width that fills the room once scaled, and cut there.
        Text {
            id: title

            readonly property real fit: Math.max(row.smallestScale, Math.min(1, parent.width / implicitWidth))

            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width / fit
            scale: fit
            transformOrigin: Item.Left
            text: row.title
            textFormat: Text.PlainText
            font: row.titleFont
            color: Color.titleInk
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
    SmallSwitch {
        objectName: "switch"
        text: row.title
        checked: row.isOn
        enabled: !row.isDisabled
        Accessible.name: row.title
        onToggled: row.toggled(checked)
    }
}
