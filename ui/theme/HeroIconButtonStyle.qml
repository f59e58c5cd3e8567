import QtQuick
import QtQuick.Templates as T
import Tarnwell.Theme

// The small icon button of the banners: the symbol `icon.name` on a 24-point chip, whose colour is laid twice while
// the button is active, shrinking a little while pressed. `symbolSize` and `symbolWeight` are the symbol's font size
// and weight.
T.AbstractButton {
    id: control

    property bool isActive: false
    property real symbolSize: 13
    property int symbolWeight: Font.Normal
    readonly property real chipRadius: 6

    implicitWidth: 24
    implicitHeight: 24
    scale: pressed ? 0.85 : 1

    Behavior on scale {
        PressSpring {}
    }

    background: Item {
        Rectangle {
            objectName: "activeChip"
            anchors.fill: parent
            radius: control.chipRadius
            color: control.isActive ? Color.bannerChip : "transparent"
        }
        Rectangle {
            anchors.fill: parent
            radius: control.chipRadius
            color: Color.bannerChip
        }
    }
    contentItem: Item {
        SystemImage {
            anchors.centerIn: parent
            systemName: control.icon.name
            weight: control.symbolWeight
            size: control.symbolSize
            color: Color.bannerInk
        }
    }

    FocusRing {
        control: control
        cornerRadius: control.chipRadius
    }
}
