import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// A small on/off switch in the theme's colours: a teal track while on, a quiet one while off, a white knob that
// slides between the ends, all dimmed while disabled. It draws no label: its `text` only names it for accessibility.
T.Switch {
    id: control

    readonly property real knobInset: 2

    implicitWidth: implicitIndicatorWidth + leftPadding + rightPadding
    implicitHeight: implicitIndicatorHeight + topPadding + bottomPadding
    padding: 0
    spacing: 0
    opacity: enabled ? 1 : 0.45

    indicator: Rectangle {
        objectName: "track"
        implicitWidth: 28
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Color.brandTeal : Color.actionFillDisabled

        Behavior on color {
            EaseInOut { duration: 120 }
        }

        Rectangle {
            objectName: "knob"
            width: parent.height - 2 * control.knobInset
            height: width
            radius: width / 2
            x: control.knobInset + control.visualPosition * (parent.width - width - 2 * control.knobInset)
            y: control.knobInset
            color: "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.12)

            Behavior on x {
                enabled: !control.pressed

                EaseInOut { duration: 120 }
            }
        }
    }
    contentItem: null

    FocusRing {
        control: control
        cornerRadius: control.height / 2
    }
}
